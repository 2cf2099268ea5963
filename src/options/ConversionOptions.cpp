// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/ConversionOptions.h"

#include "support/ErrorReport.h"
#include "support/Locations.h"
#include "support/Messages.h"
#include "support/Settings.h"

namespace rastelle {

std::string QualityCaption(int value) { return "Output Quality: " + std::to_string(value) + "%"; }

std::array<ConversionOptions::MethodCode, 4> ConversionOptions::MethodCodes() const {
  return {{{&c_.Option2, method::kGhostscript},
           {&c_.Option3, method::kBlackWhite},
           {&c_.Option1, method::kAcrobat},
           {&c_.Option4, method::kGflAx}}};
}

const char* ConversionOptions::CodeOf(const OptionButton& button) const {
  for (const MethodCode& m : MethodCodes())
    if (m.button == &button) return m.code;
  return method::kGhostscript;
}

OptionButton& ConversionOptions::ButtonOf(const std::string& code) const {
  for (const MethodCode& m : MethodCodes())
    if (code == m.code) return *m.button;
  return c_.Option2;
}

bool ConversionOptions::QualityApplies() const { return c_.Option2.value() || c_.Option4.value(); }

void ConversionOptions::MethodButton_Click(const OptionButton& button) {
  SaveSetting(ctx_, key::kOption, CodeOf(button));
  const bool gflax = &button == &c_.Option4;
  c_.Frame2.setEnabled(gflax);
  c_.Label3.setForeColor(gflax ? kColorBlack : kColorGrayText);
  c_.Label1.setForeColor(gflax ? kColorBlack : kColorGrayText);
  c_.Frame5.setEnabled(QualityApplies());
}

void ConversionOptions::Combo_Resolution_Change() {
  SaveSetting(ctx_, key::kResolution, c_.Combo_Resolution.text());
}

void ConversionOptions::Txt_Pages_Change() { SaveSetting(ctx_, key::kPages, c_.Txt_Pages.text()); }

void ConversionOptions::Check5_Click() {
  SaveSetting(ctx_, key::kCheck5, std::to_string(c_.Check5.value()));
  if (c_.Check5.value() == 1) {
    if (c_.Option1.value()) c_.Option2.setValue(true);
    c_.Option1.setEnabled(false);
  } else {
    c_.Option1.setEnabled(true);
  }
}

void ConversionOptions::Slider2_Change() {
  c_.Frame5.setCaption(QualityCaption(c_.Slider2.value()));
  SaveSetting(ctx_, key::kSlider2, std::to_string(c_.Slider2.value()));
}

void ConversionOptions::PushButton3_Click() {
  Guard g(ctx_, location::kQualityNoteClick);
  g.step(100, [&] {
    MsgBox(ctx_, "This output quality control works with the " + c_.Option2.caption() + " and " +
                     c_.Option4.caption() + " features.");
  });
}

}  // namespace rastelle
