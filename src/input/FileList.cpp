// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/FileList.h"

#include "base/PathSeparator.h"
#include "platform/Environment.h"
#include "platform/Pictures.h"
#include "platform/Ui.h"
#include "support/ErrorReport.h"
#include "support/HoverPointer.h"
#include "support/Locations.h"

namespace rastelle {

void FileList::RemoveSelected() {
  if (Busy() || list_.count() == 0) return;
  // With entries but none selected there is nothing to remove.
  if (list_.selectedIndex() == 0) return;
  list_.removeItem(list_.selectedIndex());
  DragItem = 0;  // positions have shifted: the dragged entry is gone or elsewhere
}

void FileList::PdfList_DblClick() { RemoveSelected(); }

void FileList::PdfList_KeyDown(int keyCode, int /*shift*/) {
  if (keyCode == kDeleteKey) RemoveSelected();
}

void FileList::PdfList_MouseDown() { ListMouseDown = true; }

void FileList::PdfList_ItemClick(int position) {
  list_.setSelectedIndex(position);
  DragItem = list_.selectedIndex();
  list_.oleDragMode = 0;
  if (Busy()) return;  // no drag picture: nothing can be dragged now
  try {
    list_.setMouseIcon(ctx_.sys.pictures.loadPointer(ctx_.sys.env.programFolder() + kSep + "drag.ico"));
    list_.setMousePointer(pointer::kCustom);
  } catch (...) {
    list_.setMousePointer(pointer::kArrow);  // without the drag picture the arrow shows
  }
}

void FileList::PdfList_MouseMove(const MouseArgs& args) {
  ResetPointer(form_);
  // A run reads the entries by position as it goes: while busy the order stays.
  if (!ListMouseDown || Busy()) return;
  const int hover = list_.HitTest(args.x, args.y);
  const bool valid = DragItem >= 1 && DragItem <= list_.count() && hover >= 1;
  if (!valid || list_.itemText(DragItem) == list_.itemText(hover)) return;

  const std::string dragged = list_.itemText(DragItem);
  list_.setItemText(DragItem, list_.itemText(hover));
  list_.setItemText(hover, dragged);
  list_.setSelectedIndex(hover);
  DragItem = hover;

  const int row = ctx_.sys.ui.cursorPos().y;
  if (row < kScrollUpBelowRow && hover >= 2)
    list_.ensureVisible(hover - 1);
  else if (row >= kScrollDownFromRow && hover + 1 <= list_.count())
    list_.ensureVisible(hover + 1);
}

void FileList::PdfList_MouseUp() {
  ListMouseDown = false;
  list_.setMousePointer(pointer::kArrow);
}

void FileList::PdfList_OLEDragOver(const DataObject& data, int& effect) {
  if (!data.GetFormat(DataObject::kFileList)) effect = dropeffect::kNone;
}

void FileList::ClearListButton_Click() {
  Guard g(ctx_, location::kClearListClick);
  g.step(100, [&] {
    if (Busy()) return;
    list_.clear();
    DragItem = 0;
  });
}

}  // namespace rastelle
