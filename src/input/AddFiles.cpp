// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/AddFiles.h"

#include "base/Errors.h"
#include "base/PathSeparator.h"
#include "input/AddFolder.h"
#include "platform/Files.h"
#include "platform/Ui.h"
#include "support/ErrorReport.h"
#include "support/Locations.h"
#include "support/Messages.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {

// A dropped item counts as a folder when a look-up with folders finds it and it has the folder bit.
bool IsDroppedFolder(Context& ctx, const std::string& path) {
  // Any Failure from the look-up or the attribute read makes the item count as a file, so the drop
  // handler appends it as it stands. Because of the short-circuit, the attributes are read only
  // when the look-up found something.
  try {
    return !ctx.sys.files.dirLookup(path, true).empty() && (ctx.sys.files.attributes(path) & attr::kDirectory);
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace

// Each step runs under the Guard with its own number, so a failure is reported against the step
// where it happened. The dialog fields are set before showOpen reads them.
void AddFiles::AddFilesButton_Click() {
  Guard g(ctx_, location::kAddFilesClick);
  g.step(104, [&] { dialog_.fileName.clear(); });
  g.step(106, [&] { dialog_.flags = kAddFilesDialogFlags; });
  g.step(108, [&] { dialog_.dialogTitle = "Add File(s) - Use Ctrl & Shift to select multiple files"; });
  g.step(110, [&] { dialog_.filter = "PDF Files (*.pdf)|*.pdf|"; });
  bool tooMany = false;
  g.step(112, [&] {
    try {
      dialog_.fileName = ctx_.sys.ui.showOpen(
          {dialog_.fileName, dialog_.flags, dialog_.dialogTitle, dialog_.filter, dialog_.maxFileSize});
    } catch (const Failure& f) {
      // Only the too-small-buffer failure is caught here; any other failure is rethrown to the
      // Guard. The message is shown after the step, once the dialog has closed.
      if (f.number != static_cast<long>(Err::FileNameBufferTooSmall)) throw;
      tooMany = true;
    }
  });
  if (tooMany) {
    MsgBox(ctx_, "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
    return;
  }
  // An empty name means the dialog was cancelled.
  if (g.test(114, [&] { return dialog_.fileName.empty(); })) return;
  std::vector<std::string> parts;
  // A multiple selection comes back as the folder followed by the names, split on '\0'. For
  // example, "docs", "a.pdf", "b.pdf" gives last = 2 and the paths docs+sep+a.pdf and
  // docs+sep+b.pdf. A single selection is one part holding the full path.
  g.step(116, [&] { parts = SplitText(dialog_.fileName, '\0'); });
  const int last = static_cast<int>(parts.size()) - 1;
  if (g.test(118, [&] { return last == 0; })) {
    std::string path;
    g.step(120, [&] { path = parts.at(0); });
    g.step(122, [&] { list_.Append(path); });
    return;
  }
  // This catches an empty split, where last is -1.
  if (g.test(124, [&] { return last < 1; })) return;
  for (int i = 1; i <= last; ++i) {  // 126, 128, 134
    std::string path;
    g.step(136, [&] { path = parts.at(0) + kSep + parts.at(i); });
    g.step(138, [&] { path = CollapseBackslashes(path); });
    g.step(140, [&] { list_.Append(path); });
  }
}

void AddFiles::PdfList_OLEDragDrop(const DataObject& data) {
  const std::vector<std::string> items = data.files;  // the count is read once
  // The unread folders are gathered across every dropped folder, so a single note covers the whole
  // drop.
  std::vector<UnreadFolder> unread;
  for (const std::string& item : items) {
    if (!IsDroppedFolder(ctx_, item)) {
      list_.Append(item);
      continue;
    }
    // The folder is given a trailing separator, as the scan expects. With recurse, every level
    // below it is added. With no guard, a failure in AppendFolderFiles leaves this handler. "*.*"
    // takes every file, not only PDFs.
    std::vector<std::string> folders{item + kSep};
    GetSubDirectories2016(ctx_, folders, true, &unread);
    AppendFolderFiles(ctx_, list_, folders, "*.*", nullptr);
  }
  // Once for the whole drop, when everything that could be added is in the list.
  if (!unread.empty()) MsgBox(ctx_, UnreadFoldersNote(unread));
}

}  // namespace rastelle
