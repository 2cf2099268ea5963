// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Adding files with the file dialog and by dropping files and folders on the list.

#include "controls/Controls.h"
#include "input/FileList.h"
#include "support/Context.h"

namespace rastelle {

inline constexpr long kAddFilesDialogFlags = 2621953;  // long names, explorer, multi-select, read-only box ticked

class AddFiles {
 public:
  AddFiles(Context& ctx, CommonDialog& dialog, FileList& list) : ctx_(ctx), dialog_(dialog), list_(list) {}
  void AddFilesButton_Click();
  void PdfList_OLEDragDrop(const DataObject& data);

 private:
  Context& ctx_;
  CommonDialog& dialog_;
  FileList& list_;
};

}  // namespace rastelle
