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
  OptionButton& acrobatMethod;
  OptionButton& ghostscriptMethod;
  OptionButton& blackWhiteMethod;
  OptionButton& gflaxMethod;
  Frame& gflaxOptions;
  Label& gflaxPageCountLabel;
  Label& gflaxResolutionLabel;
  Frame& qualityFrame;
  CheckBox& firstPageOnly;
  Slider& quality;
  ComboBox& gflaxResolution;
  TextBox& gflaxPageCount;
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
  void GflaxResolution_Change();
  void GflaxPageCount_Change();
  void FirstPageOnly_Click();
  void Quality_Change();  // also the slider's click
  void QualityHelpButton_Click();

  // qualityFrame is usable only with the Ghostscript and GflAx methods.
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
