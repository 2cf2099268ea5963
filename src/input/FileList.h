// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of files to convert: removing entries, clearing, reordering by dragging, and
// refusing dragged data that is not a file list.

#include <string>

#include "controls/Controls.h"
#include "support/Context.h"

namespace rastelle {

class FileList {
 public:
  FileList(Context& ctx, Form& form, ListView& list) : ctx_(ctx), form_(form), list_(list) {}

  // The one way entries come in: the path at the end, nothing else on it.
  void Append(const std::string& path) { list_.addItem(path); }

  void ListView1_DblClick();
  void ListView1_KeyDown(int keyCode, int shift);
  void ListView1_MouseDown();
  void ListView1_ItemClick(int position);
  void ListView1_MouseMove(const MouseArgs& args);
  void ListView1_MouseUp();
  void ListView1_OLEDragOver(const DataObject& data, int& effect);
  void PushButton5_Click();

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
};

}  // namespace rastelle
