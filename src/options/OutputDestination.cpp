// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/OutputDestination.h"

#include "base/Conversions.h"
#include "base/PathSeparator.h"
#include "support/ErrorReport.h"
#include "support/FileHelpers.h"
#include "support/Launch.h"
#include "support/Locations.h"
#include "support/Messages.h"
#include "support/Settings.h"

namespace rastelle {

void OutputDestination::SaveOption_Click() {
  SaveSetting(ctx_, key::kIntoOutputFolder, BoolText(c_.intoOutputFolder.value()));
  SaveSetting(ctx_, key::kBesideSource, BoolText(c_.besideSource.value()));
  c_.outputFolderFrame.setEnabled(c_.intoOutputFolder.value());
}

// Stores the field's text on every change, so the setting follows each keystroke, an emptied field
// included.
void OutputDestination::OutputFolder_Change() { SaveSetting(ctx_, key::kOutputFolder, c_.outputFolder.text()); }

void OutputDestination::BrowseButton_Click() {
  Guard g(ctx_, location::kOutputFolderClick);
  std::string answer;
  // Reads the stored last folder so the browser starts where the previous browse ended.
  g.step(100, [&] { lastFolderDot_ = GetSetting(ctx_, key::kLastFolderDot, ""); });
  g.step(100, [&] { answer = BrowseForFolder(ctx_, "Please select folder:", lastFolderDot_); });
  // An empty answer leaves the field and the stored last folder as they were.
  if (g.test(102, [&] { return answer.empty(); })) return;
  g.step(104, [&] {
    lastFolderDot_ = answer;
    SaveSetting(ctx_, key::kLastFolderDot, answer);
  });
  // Adds the separator only when the answer lacks it, so the field always ends in exactly one.
  if (g.test(106, [&] { return answer.back() != kSep; }))
    g.step(108, [&] { c_.outputFolder.setText(answer + kSep); });
  else
    g.step(110, [&] { c_.outputFolder.setText(answer); });
}

void OutputDestination::OpenOutputFolder() {
  const std::string folder = c_.outputFolder.text();
  if (folder.empty()) {
    MsgBox(ctx_, "No output folder is chosen.");
    return;
  }
  // The existence check comes before the shell so a missing folder gets its own message rather
  // than a shell failure.
  if (!GetAttrQuiet(ctx_, folder)) {
    MsgBox(ctx_, "The output folder does not exist:\r\n" + folder);
    return;
  }
  // Any result at or below kLastRefusal counts as a failure, reported with the description left in
  // ctx_.err.
  if (GShell(ctx_, "\"" + folder + "\"", kShowNormal, "", "", "open") <= kLastRefusal)
    MsgBox(ctx_, "The output folder could not be opened: " + ctx_.err.description, MsgButtons::OK, MsgIcon::Exclamation);
}

}  // namespace rastelle
