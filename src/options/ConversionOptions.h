// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversion method, the GflAx resolution and page count, "Convert First Page Only"
// and the output quality: how they react, what they enable and what they store.

#include <array>
#include <string>

#include "controls/Controls.h"
#include "support/Context.h"

namespace rastelle {

struct ConversionOptionControls {
  OptionButton& Option1;  // Acrobat
  OptionButton& Option2;  // Ghostscript
  OptionButton& Option3;  // black-and-white
  OptionButton& Option4;  // GflAx
  Frame& Frame2;
  Label& Label3;
  Label& Label1;
  Frame& Frame5;
  CheckBox& Check5;
  Slider& Slider2;
  ComboBox& Combo_Resolution;
  TextBox& Txt_Pages;
};

// The code a method button stores under "Option".
namespace method {
inline constexpr const char* kGhostscript = "1";
inline constexpr const char* kBlackWhite = "2";
inline constexpr const char* kAcrobat = "3";
inline constexpr const char* kGflAx = "4";
}  // namespace method

std::string QualityCaption(int value);

class ConversionOptions {
 public:
  ConversionOptions(Context& ctx, ConversionOptionControls controls) : ctx_(ctx), c_(controls) {}

  void MethodButton_Click(const OptionButton& button);
  void Combo_Resolution_Change();
  void Txt_Pages_Change();
  void Check5_Click();
  void Slider2_Change();  // also the slider's click
  void PushButton3_Click();

  // Frame5 is usable only with the Ghostscript and GflAx methods.
  bool QualityApplies() const;
  // The method button of a stored method code ("1" to "4"); Ghostscript's for any other.
  OptionButton& ButtonOf(const std::string& code) const;

 private:
  const char* CodeOf(const OptionButton& button) const;
  struct MethodCode {
    OptionButton* button;
    const char* code;
  };
  std::array<MethodCode, 4> MethodCodes() const;
  Context& ctx_;
  ConversionOptionControls c_;
};

}  // namespace rastelle
