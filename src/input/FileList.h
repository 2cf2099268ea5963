// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of files to convert: removing entries, clearing, reordering by dragging, and
// refusing dragged data that is not a file list.

#include <map>
#include <optional>
#include <string>

#include "controls/Controls.h"
#include "support/Context.h"

namespace rastelle {

class FileList {
 public:
  FileList(Context& ctx, Form& form, ListView& list) : ctx_(ctx), form_(form), list_(list) {}

  // The one way entries come in: the path at the end, nothing else on it. `foundIn`: the
  // folder below an added folder the file was found in ("a/b/"; "" at its top), for output
  // folders that repeat it; a file added by itself has none.
  void Append(const std::string& path) { Append(path, std::nullopt); }
  void Append(const std::string& path, const std::optional<std::string>& foundIn) {
    list_.addItem(path);
    if (foundIn)
      foundIn_[path] = *foundIn;
    else
      foundIn_.erase(path);
  }
  // Where the listed file was found below a folder added; empty when it was added by itself.
  std::string FoundIn(const std::string& path) const {
    const auto found = foundIn_.find(path);
    return found == foundIn_.end() ? std::string() : found->second;
  }

  void PdfList_DblClick();
  void PdfList_KeyDown(int keyCode, int shift);
  void PdfList_MouseDown();
  void PdfList_ItemClick(int position);
  void PdfList_MouseMove(const MouseArgs& args);
  void PdfList_MouseUp();
  void PdfList_OLEDragOver(const DataObject& data, int& effect);
  void ClearListButton_Click();

  // The drag state: the button is down over the list; the entry being moved (0: none).
  bool ListMouseDown = false;
  int DragItem = 0;

  // Screen rows above and below which dragging scrolls the list.
  static constexpr int kScrollUpBelowRow = 305;
  static constexpr int kScrollDownFromRow = 365;
  static constexpr int kDeleteKey = 46;

 private:
  bool Busy() const { return form_.mousePointer() == pointer::kHourglass; }
  void RemoveSelected();

  Context& ctx_;
  Form& form_;
  ListView& list_;
  std::map<std::string, std::string> foundIn_;
};

}  // namespace rastelle
