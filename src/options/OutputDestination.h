// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the BMP files go: the chosen folder or the folder of each source file.

#include <string>

#include "controls/Controls.h"
#include "support/Context.h"

namespace rastelle {

struct OutputDestinationControls {
  OptionButton& intoOutputFolder;  // "Save results to this folder:"
  OptionButton& besideSource;      // "Save results in folder of original file"
  Frame& outputFolderFrame;
  TextBox& outputFolder;
};

class OutputDestination {
 public:
  OutputDestination(Context& ctx, OutputDestinationControls controls) : ctx_(ctx), c_(controls) {}

  void SaveOption_Click();  // intoOutputFolder and besideSource share it
  void OutputFolder_Change();
  void BrowseButton_Click();
  // Shows the output folder of the field in the file manager, or says why it cannot.
  void OpenOutputFolder();

  const std::string& lastFolder() const { return lastFolderDot_; }

 private:
  Context& ctx_;
  OutputDestinationControls c_;
  std::string lastFolderDot_;  // the window's copy of the stored LastFolderDot
};

}  // namespace rastelle
