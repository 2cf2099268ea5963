// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/FileList.h"

#include <gtest/gtest.h>

#include "fakes/StartedForm.h"

namespace rastelle {
namespace {

using test::StartedForm;

// The started window with entries; rows are 100 twips high in the fake hit test.
struct ListWindow : StartedForm {
  // The list's hit test is replaced so that a y coordinate maps to a 1-based row. For example, 330
  // / 100 + 1 gives row 4. Any row past count() gives 0, which means no entry lies under the
  // pointer.
  explicit ListWindow(std::vector<std::string> entries = {"a", "b", "c", "d", "e"}) {
    for (const auto& e : entries) f.ListView1.addItem(e);
    f.ListView1.hitTest = [this](double, double y) {
      int row = static_cast<int>(y) / 100 + 1;
      return row <= f.ListView1.count() ? row : 0;
    };
    // The y value 330 lies inside the band from 305 to 364 where
    // ScrollsOnlyAboveAndBelowTheScreenRows finds that a move scrolls nothing. Tests that leave
    // the cursor here therefore see no scrolling.
    t.ui.cursor = {0, 330};  // between the scroll rows
    // ListPointerTest shows that the drag picture is found only under this folder. With a folder
    // that does not exist, the pointer stays the arrow.
    t.env.programDir = RUNTIME_DIR;
  }
  // A position of 0 sends the mouse-down without an item click, which mimics pressing beside the
  // entries. The list then goes on with the entry clicked before.
  void press(int position) {
    f.ListView1.mouseDown({});
    if (position) f.ListView1.itemClick(position);
  }
  // The y value is the middle of the row, so the fake hit test lands on that row. For example,
  // position 3 gives 250, which maps to 3.
  void moveOver(int position) { f.ListView1.mouseMove({1, 0, 10, (position - 1) * 100.0 + 50}); }
  std::vector<std::string> items() const { return f.ListView1.items(); }
};

// Selected indices are 1-based, so index 2 is "b". A double click and Delete (46) each remove the
// selected entry. Keys 8, 45, 13 and 27 remove nothing.
TEST(RemoveEntryTest, DoubleClickAndDeleteRemoveTheSelectedEntry) {
  ListWindow w;
  w.f.ListView1.setSelectedIndex(2);
  w.f.ListView1.dblClick();
  EXPECT_EQ(w.items(), (std::vector<std::string>{"a", "c", "d", "e"}));
  w.f.ListView1.setSelectedIndex(1);
  w.f.ListView1.keyDown(46, 1);
  EXPECT_EQ(w.items(), (std::vector<std::string>{"c", "d", "e"}));
  for (int key : {8, 45, 13, 27}) w.f.ListView1.keyDown(key, 0);
  EXPECT_EQ(w.items().size(), 3u) << "only Delete removes";
}

// While the form shows the hourglass, double click, Delete and PushButton5 all leave the five
// entries. Once the pointer is back, PushButton5 empties the list. Removing from the empty list
// then shows no message box.
TEST(RemoveEntryTest, NothingHappensWhileBusyOrWhenEmpty) {
  ListWindow w;
  w.f.ListView1.setSelectedIndex(1);
  w.f.form.setMousePointer(pointer::kHourglass);
  w.f.ListView1.dblClick();
  w.f.ListView1.keyDown(46, 0);
  w.f.PushButton5.click();
  EXPECT_EQ(w.items().size(), 5u);
  w.f.form.setMousePointer(pointer::kDefault);
  w.f.PushButton5.click();
  EXPECT_TRUE(w.items().empty());
  w.f.ListView1.dblClick();
  w.f.ListView1.keyDown(46, 0);
  EXPECT_TRUE(w.t.ui.boxes.empty());
}

// Each move one row down swaps the dragged entry with its neighbour. "a" goes to b,a,… then
// b,c,a,… then b,c,d,a,…, and both the selection and DragItem follow it to 4.
TEST(ReorderTest, DraggingTheFirstEntryDownStepByStep) {
  ListWindow w;
  w.press(1);
  for (int over : {2, 3, 4}) w.moveOver(over);
  EXPECT_EQ(w.items(), (std::vector<std::string>{"b", "c", "d", "a", "e"}));
  EXPECT_EQ(w.f.ListView1.selectedIndex(), 4);
  EXPECT_EQ(w.f.fileList.DragItem, 4);
}

// Moving straight from row 1 over row 4 exchanges only "a" and "d", and "b" and "c" stay where
// they are.
TEST(ReorderTest, AJumpExchangesTheTwoEntries) {
  ListWindow w;
  w.press(1);
  w.moveOver(4);
  EXPECT_EQ(w.items(), (std::vector<std::string>{"d", "b", "c", "a", "e"}));
}

// Moving "x" over the other "x" swaps nothing and scrolls nothing.
TEST(ReorderTest, SameTextsEmptyAreasAndReleasedButtonsMoveNothing) {
  ListWindow w({"x", "y", "x"});
  w.press(1);
  w.moveOver(3);
  EXPECT_EQ(w.items(), (std::vector<std::string>{"x", "y", "x"}));
  EXPECT_EQ(w.f.ListView1.lastEnsuredVisible(), 0) << "nothing scrolled";
  // A y of 5000 maps to row 51, which is past count(), so the hit test answers 0 and no entry is
  // moved.
  w.f.ListView1.mouseMove({1, 0, 10, 5000});  // below the last entry
  EXPECT_EQ(w.items(), (std::vector<std::string>{"x", "y", "x"}));
  // After the release, a move with the same event fields moves nothing, so the list itself keeps
  // track of whether the button is down.
  w.f.ListView1.mouseUp({});
  w.moveOver(2);
  EXPECT_EQ(w.items(), (std::vector<std::string>{"x", "y", "x"}));
}

// press(2) makes "b" the last clicked entry. The later press beside the entries drags "b", and
// moving over row 5 exchanges it with "e".
TEST(ReorderTest, PressingBesideTheEntriesMovesTheOneClickedLast) {
  ListWindow w;
  w.press(2);
  w.f.ListView1.mouseUp({});
  w.press(0);  // no item click
  w.moveOver(5);
  EXPECT_EQ(w.items(), (std::vector<std::string>{"a", "e", "c", "d", "b"}));
}

// Moving from row 2 over row 3 scrolls according to the cursor's y. At 304 it brings entry 2 into
// view and at 365 entry 4. Between 305 and 364 nothing is scrolled, which lastEnsuredVisible
// reports as 0.
TEST(ReorderTest, ScrollsOnlyAboveAndBelowTheScreenRows) {
  struct Case {
    int row;
    int expected;  // the entry scrolled into view after moving from 2 over 3
  };
  for (const Case& c : {Case{304, 2}, Case{305, 0}, Case{364, 0}, Case{365, 4}}) {
    ListWindow w;
    w.t.ui.cursor = {0, c.row};
    w.press(2);
    w.moveOver(3);
    EXPECT_EQ(w.f.ListView1.lastEnsuredVisible(), c.expected) << "row " << c.row;
  }
}

// A run reads the entries by position as it goes: while the hourglass shows, a drag moves
// nothing and shows no drag picture; once it is gone, the same drag goes on.
TEST(ReorderTest, NothingMovesWhileBusy) {
  ListWindow w;
  w.f.form.setMousePointer(pointer::kHourglass);
  w.press(1);
  // A press while busy does not switch the list to the custom drag picture.
  EXPECT_NE(w.f.ListView1.mousePointer(), pointer::kCustom);
  for (int over : {2, 3}) w.moveOver(over);
  EXPECT_EQ(w.items(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(w.f.ListView1.lastEnsuredVisible(), 0);
  // The drag begun while busy still holds entry 1, so once the pointer returns, moving over row 2
  // exchanges "a" and "b".
  w.f.form.setMousePointer(pointer::kDefault);
  w.moveOver(2);
  EXPECT_EQ(w.items(), (std::vector<std::string>{"b", "a", "c", "d", "e"}));
}

// The press sets the custom pointer with an icon loaded and leaves OLE drag mode at 0. The release
// sets the arrow back.
TEST(ListPointerTest, TheDragPictureShowsFromTheClickToTheRelease) {
  ListWindow w;
  w.press(1);
  EXPECT_EQ(w.f.ListView1.mousePointer(), pointer::kCustom);
  ASSERT_TRUE(w.f.ListView1.mouseIcon());
  EXPECT_EQ(w.f.ListView1.oleDragMode, 0);
  w.f.ListView1.mouseUp({});
  EXPECT_EQ(w.f.ListView1.mousePointer(), pointer::kArrow);
  // With no drag.ico to load, the press keeps the arrow and reports nothing in a message box.
  w.t.env.programDir = "/nonexistent";
  w.press(2);
  EXPECT_EQ(w.f.ListView1.mousePointer(), pointer::kArrow) << "no drag.ico: the arrow";
  EXPECT_TRUE(w.t.ui.boxes.empty());
}

// A move over the list puts the form's custom pointer back to the default, but it leaves the
// hourglass alone.
TEST(ListPointerTest, MovingOverTheListResetsTheWindowPointerUnlessBusy) {
  ListWindow w;
  w.f.form.setMousePointer(pointer::kCustom);
  w.moveOver(1);
  EXPECT_EQ(w.f.form.mousePointer(), pointer::kDefault);
  w.f.form.setMousePointer(pointer::kHourglass);
  w.moveOver(1);
  EXPECT_EQ(w.f.form.mousePointer(), pointer::kHourglass);
}

// dragOver sets the effect to none for data with no file list. It leaves the offered copy effect
// as it is for data carrying a file list.
TEST(DropFeedbackTest, RefusesDataThatIsNoFileList) {
  ListWindow w;
  int effect = dropeffect::kCopy;
  w.f.ListView1.dragOver(DataObject{}, effect);
  EXPECT_EQ(effect, dropeffect::kNone);
  effect = dropeffect::kCopy;
  w.f.ListView1.dragOver(DataObject{true, {"/a.pdf"}}, effect);
  EXPECT_EQ(effect, dropeffect::kCopy);
}

}  // namespace
}  // namespace rastelle
