// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/ConversionOptions.h"

#include "support/ErrorReport.h"
#include "support/Locations.h"
#include "support/Messages.h"
#include "support/Settings.h"

namespace rastelle {

std::string QualityCaption(int value) { return "Output Quality: " + std::to_string(value) + "%"; }

// Each method's option button is paired with its settings code. CodeOf and ButtonOf both walk this
// table.
std::array<ConversionOptions::MethodCode, 4> ConversionOptions::MethodCodes() const {
  return {{{&c_.ghostscriptMethod, method::kGhostscript},
           {&c_.blackWhiteMethod, method::kBlackWhite},
           {&c_.acrobatMethod, method::kAcrobat},
           {&c_.gflaxMethod, method::kGflAx}}};
}

// A button that is not in the table is saved as the Ghostscript code.
const char* ConversionOptions::CodeOf(const OptionButton& button) const {
  for (const MethodCode& m : MethodCodes())
    if (m.button == &button) return m.code;
  return method::kGhostscript;
}

// A saved code that matches none in the table selects the Ghostscript button.
OptionButton& ConversionOptions::ButtonOf(const std::string& code) const {
  for (const MethodCode& m : MethodCodes())
    if (code == m.code) return *m.button;
  return c_.ghostscriptMethod;
}

// The quality setting applies only to the Ghostscript and GflAx methods, so the quality frame is
// enabled just for those.
bool ConversionOptions::QualityApplies() const { return c_.ghostscriptMethod.value() || c_.gflaxMethod.value(); }

void ConversionOptions::MethodButton_Click(const OptionButton& button) {
  SaveSetting(ctx_, key::kOption, CodeOf(button));
  // The GflAx options and their labels are live only when the GflAx button is the one clicked.
  const bool gflax = &button == &c_.gflaxMethod;
  c_.gflaxOptions.setEnabled(gflax);
  c_.gflaxPageCountLabel.setForeColor(gflax ? kColorBlack : kColorGrayText);
  c_.gflaxResolutionLabel.setForeColor(gflax ? kColorBlack : kColorGrayText);
  c_.qualityFrame.setEnabled(QualityApplies());
}

void ConversionOptions::GflaxResolution_Change() {
  SaveSetting(ctx_, key::kResolution, c_.gflaxResolution.text());
}

void ConversionOptions::GflaxPageCount_Change() { SaveSetting(ctx_, key::kPages, c_.gflaxPageCount.text()); }

void ConversionOptions::FirstPageOnly_Click() {
  SaveSetting(ctx_, key::kFirstPageOnly, std::to_string(c_.firstPageOnly.value()));
  // A value of 1 means ticked. Acrobat is then disabled, and if it was the selected method, the
  // choice moves to Ghostscript first.
  if (c_.firstPageOnly.value() == 1) {
    if (c_.acrobatMethod.value()) c_.ghostscriptMethod.setValue(true);
    c_.acrobatMethod.setEnabled(false);
  } else {
    c_.acrobatMethod.setEnabled(true);
  }
}

void ConversionOptions::Quality_Change() {
  // The caption shows the new value before that value is saved.
  c_.qualityFrame.setCaption(QualityCaption(c_.quality.value()));
  SaveSetting(ctx_, key::kQuality, std::to_string(c_.quality.value()));
}

void ConversionOptions::QualityHelpButton_Click() {
  Guard g(ctx_, location::kQualityNoteClick);
  g.step(100, [&] {
    // The method names are read from the button captions, so the note matches whatever the buttons
    // show.
    MsgBox(ctx_, "This output quality control works with the " + c_.ghostscriptMethod.caption() + " and " +
                     c_.gflaxMethod.caption() + " features.");
  });
}

}  // namespace rastelle
