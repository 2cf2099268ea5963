// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

#include "app/HelpBoxes.h"
#include "fakes/Fixtures.h"
#include "gui/RealWindow.h"

namespace rastelle {
namespace {

using Window = test::RealWindow;

void Activate(Window& w) {
  w.view->window()->activateWindow();
  // Keyboard shortcuts and focus take effect only in the active window; a failed ASSERT here
  // returns only from this helper.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.view->window()));
}

// The control whose widget holds the focus (an editable box's own line edit included).
const Control* FocusedControl(Window& w) {
  for (QWidget* f = QApplication::focusWidget(); f; f = f->parentWidget())
    for (Control* c : w.form->allControls())
      if (w.view->widgetOf(*c) == f) return c;
  return nullptr;
}

// Where a control's widget lies within the client area.
QRect InClient(Window& w, const Control& c) {
  QWidget* widget = w.view->widgetOf(c);
  // The widget's origin, mapped into the client widget's coordinates, keeps the positions apart
  // from the menu bar's height.
  return {widget->mapTo(w.view->widgetOf(w.form->form), QPoint(0, 0)), widget->size()};
}

TEST(MenuBarTest, TheMenusHaveTheirItemsKeysAndNames) {
  Window w;
  QMenuBar* bar = w.view->menuBar();
  ASSERT_TRUE(bar);
  QStringList titles;
  // The titles keep their & markers, which give the Alt letters.
  for (QAction* menu : bar->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Convert", "&Options", "&Help"}));
  struct Key {
    const MenuItem& item;
    QKeySequence key;
  };
  // mnuAbout has no shortcut, so an empty key sequence is expected.
  for (const Key& k : {Key{w.form->mnuAddFiles, QKeySequence(Qt::CTRL | Qt::Key_O)},
                       Key{w.form->mnuAddFolder, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
                       Key{w.form->mnuQuit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
                       Key{w.form->mnuStart, QKeySequence(Qt::Key_F5)},
                       Key{w.form->mnuStop, QKeySequence(Qt::Key_Escape)},
                       Key{w.form->mnuOutputOptions, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
                       Key{w.form->mnuAbout, QKeySequence()}})
    EXPECT_EQ(w.view->actionOf(k.item)->shortcut(), k.key) << k.item.name();
  QMenu* file = w.view->menuOf(w.form->mnuFile);
  ASSERT_TRUE(file);
  int separators = 0;
  for (QAction* action : file->actions()) separators += action->isSeparator();
  EXPECT_EQ(separators, 2);
  EXPECT_TRUE(w.view->actionOf(w.form->mnuOutputOptions)->isEnabled()) << "its dialog is there";
  EXPECT_FALSE(w.view->actionOf(w.form->mnuStop)->isEnabled()) << "no run";

  EXPECT_FALSE(bar->accessibleName().isEmpty());
  EXPECT_FALSE(w.view->scrollArea()->accessibleName().isEmpty());
  // A menu's accessible name is its caption without the & marker.
  for (const Control* menu : w.form->menuBar.children())
    EXPECT_EQ(w.view->menuOf(*menu)->accessibleName().toStdString(), PlainCaption(menu->caption()));
}

// The menu bar sits on top; below it the controls are where the table puts them.
TEST(MenuBarTest, TheControlsKeepTheirPlacesInTheClientAreaBelowTheBar) {
  Window w;
  QWidget* window = w.view->window();
  QWidget* client = w.view->widgetOf(w.form->form);
  const int bar = w.view->menuBar()->height();
  EXPECT_GT(bar, 0);
  EXPECT_EQ(w.view->menuBar()->geometry().topLeft(), QPoint(0, 0));
  // The client area begins right under the bar.
  EXPECT_EQ(client->mapTo(window, QPoint(0, 0)), QPoint(0, bar));
  EXPECT_EQ(window->size(), QSize(536, 657 + bar)) << "grown by the bar";
  // Equal minimum and maximum sizes keep the user from resizing the window.
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed";
  EXPECT_FALSE(w.view->scrollArea()->verticalScrollBar()->isVisible());
  EXPECT_FALSE(w.view->scrollArea()->horizontalScrollBar()->isVisible());
  EXPECT_EQ(InClient(w, w.form->ListView1), QRect(8, 8, 520, 105));
  EXPECT_EQ(InClient(w, w.form->PushButton2), QRect(8, 589, 520, 27));
  EXPECT_EQ(InClient(w, w.form->ProgressBar1), QRect(8, 623, 520, 27));
  // Text1 sits at (16, 20) inside its frame, so that frame's origin lies at (40, 494) in the
  // client area.
  EXPECT_EQ(InClient(w, w.form->Text1), QRect(56, 514, 378, 23));
}

TEST(MenuBarTest, ShortcutsAndLettersReachTheHandlersFromTheKeyboard) {
  Window w;
  Activate(w);
  QWidget* window = w.view->window();
  // F5 with an empty list must only say that no files were added.
  w.ui.expectBox("No files added.");
  QTest::keyClick(window, Qt::Key_F5);
  // The open dialog is scripted to answer with an empty path.
  w.ui.answerOpen("");
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(w.ui.openRequests.size(), 1u);

  // Alt+H opens Help; its letters choose the boxes.
  w.env.libraries = {{"Qt", qVersion()}};
  struct Choice {
    Qt::Key letter;
    std::string text;
  };
  for (const Choice& choice : {Choice{Qt::Key_K, ShortcutsText(w.form->menuBar)},
                               Choice{Qt::Key_A, AboutText("Rastelle Studio", w.env.libraries)}}) {
    QTest::keyClick(window, Qt::Key_H, Qt::AltModifier);
    // Alt+H must open the Help menu as the active popup.
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_EQ(popup, w.view->menuOf(w.form->mnuHelp));
    w.ui.expectBox(choice.text);
    QTest::keyClick(popup, choice.letter);
    // Choosing an item by its letter closes the menu.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
  EXPECT_EQ(w.ui.boxes.back().title, "About Rastelle Studio");

  QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
  // Ctrl+Q must end the program the same way closing the window does.
  EXPECT_EQ(w.env.endRequests, 1) << "as the close box";
}

// During a run the real window keeps its list: no item that changes it can be chosen and
// dragging moves nothing; afterwards all is as before.
TEST(MenuBarTest, DuringARunTheItemsThatChangeTheListAreDisabledAndTheListStays) {
  Window w;
  test::TempDir dir;
  w.readyToRun(dir);
  if (testing::Test::HasFatalFailure()) return;
  Activate(w);
  auto* tree = w.widget<QTreeWidget>(w.form->ListView1);
  auto centre = [&](int row) { return tree->visualItemRect(tree->topLevelItem(row)).center(); };
  bool seen = false;
  w.ui.onDoEvents = [&] {
    QCoreApplication::processEvents();
    // Checks only the first round of events that falls inside the run.
    if (seen || !w.form->conversion.running()) return;
    seen = true;
    for (const MenuItem* item : {&w.form->mnuAddFiles, &w.form->mnuAddFolder, &w.form->mnuAddSamples,
                                 &w.form->mnuClearList, &w.form->mnuStart})
      EXPECT_FALSE(w.view->actionOf(*item)->isEnabled()) << item->name();
    EXPECT_TRUE(w.view->actionOf(w.form->mnuStop)->isEnabled());
    // With Add Files disabled, Ctrl+O must open no file dialog.
    QTest::keyClick(w.view->window(), Qt::Key_O, Qt::ControlModifier);  // no file dialog
    // A drag of row 0 onto row 1 would swap the two files if the list were not locked.
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, centre(0));
    QTest::mouseMove(tree->viewport(), centre(1));
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, centre(1));
  };
  w.ui.expectBox("Done.");
  // F5 starts the run; it returns after Done. has been shown.
  QTest::keyClick(w.view->window(), Qt::Key_F5);
  ASSERT_TRUE(seen);
  EXPECT_EQ(w.form->ListView1.items(), (std::vector<std::string>{dir.file("a.pdf"), dir.file("b.pdf")}));
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), dir.file("a.pdf"));
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/b-001.bmp")));
  // After the run the list items are back on and Stop is off again.
  EXPECT_TRUE(w.view->actionOf(w.form->mnuClearList)->isEnabled());
  EXPECT_FALSE(w.view->actionOf(w.form->mnuStop)->isEnabled());
}

// A screen smaller than the window (a high scale on a small screen): the window takes the
// area and its client area scrolls, so that every control can still be reached.
TEST(MenuBarTest, OnASmallScreenTheClientAreaScrollsAndEveryControlCanBeReached) {
  Window w;
  QWidget* window = w.view->window();
  QScrollArea* scroll = w.view->scrollArea();
  const QRect small(0, 0, 640, 512);
  // fitTo places the window inside the given screen area.
  w.view->fitTo(small);
  // Waited for because the window system applies the new geometry later; the frame's height
  // includes the title bar.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().height() == 512; }, 2000))
      << window->frameGeometry().height() << " with its frame";
  EXPECT_TRUE(small.contains(window->frameGeometry())) << "on the screen";
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->isVisible(); }, 2000));
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "widened by the vertical bar instead";
  // The viewport keeps the client area's 536 px width because the window grows by the vertical bar
  // rather than the bar taking the content's width.
  EXPECT_EQ(scroll->viewport()->width(), 536);

  // True when the control's whole rectangle, mapped into the viewport, lies inside what the
  // viewport shows.
  auto shown = [&](const Control& c) {
    QWidget* widget = w.view->widgetOf(c);
    return scroll->viewport()->rect().contains(QRect(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size()));
  };
  // Tab brings every control into view as it takes the focus.
  Activate(w);
  // Given the focus with the tab reason, as a Tab press would give it.
  w.view->widgetOf(w.form->ListView1)->setFocus(Qt::TabFocusReason);
  std::vector<std::string> visited;
  // Thirteen presses visit every stop of the tab cycle once.
  for (int i = 0; i < 13; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const Control* focused = FocusedControl(w);
    ASSERT_TRUE(focused);
    visited.push_back(focused->name());
    EXPECT_TRUE(shown(*focused)) << focused->name() << " has the focus out of view";
  }
  EXPECT_NE(std::find(visited.begin(), visited.end(), "PushButton2"), visited.end());
  // Scrolled to the very bottom, the progress bar must be fully in view.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  EXPECT_TRUE(shown(w.form->ProgressBar1)) << "the bottom of the client area can be scrolled to";

  // On a screen where it fits, it is as designed again.
  w.view->fitTo(QRect(0, 0, 1280, 1024));
  // The designed size is the client area plus the bar's height, as on a screen where everything
  // fits.
  const QSize designed(536, 657 + w.view->menuBar()->height());
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == designed; }, 2000)) << window->height();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !scroll->verticalScrollBar()->isVisible(); }, 2000));
}

TEST(MenuBarTest, TheRendererMethodsSayWhatDrawsTheirPages) {
  Window w;
  for (const OptionButton* method : {&w.form->Option1, &w.form->Option4}) {
    auto* button = w.widget<QRadioButton>(*method);
    // Both methods that draw with the page renderer name it in their tooltip.
    EXPECT_TRUE(button->toolTip().contains("page renderer (poppler) in a process of its own")) << method->name();
    // The button's text is the caption unchanged; the extra words go only into the tooltip.
    EXPECT_EQ(button->text().toStdString(), method->caption()) << "the caption as it was";
  }
  EXPECT_EQ(w.form->Option1.caption(), "Adobe Acrobat Pro Method (You must have Acrobat Pro installed)");
  EXPECT_EQ(w.form->Option4.caption(), "GflAx Method");
}

}  // namespace
}  // namespace rastelle
