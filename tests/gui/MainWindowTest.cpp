// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QMimeData>
#include <QProgressBar>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>

#include "fakes/Fixtures.h"
#include "gui/RealWindow.h"
#include "platform/qt/LocalNames.h"

namespace rastelle {
namespace {

using Window = test::RealWindow;

TEST(MainWindowTest, ClickingARealRadioButtonReachesTheModelAndTheSettingsFile) {
  Window w;
  // The click goes through Qt's own event delivery at a point inside the button's left edge, so
  // the path from widget to model to settings file is exercised as a user's click would.
  auto* gflax = w.widget<QRadioButton>(w.form->Option4);
  ASSERT_TRUE(gflax);
  QTest::mouseClick(gflax, Qt::LeftButton, {}, QPoint(8, gflax->height() / 2));
  EXPECT_TRUE(w.form->Option4.value());
  EXPECT_FALSE(w.widget<QRadioButton>(w.form->Option2)->isChecked()) << "the group follows the model";
  // Choosing this method enables Frame2.
  EXPECT_TRUE(w.view->widgetOf(w.form->Frame2)->isEnabled());
  EXPECT_EQ(w.storedInFile(key::kOption), "4");

  // Clicking the selected button again leaves it selected.
  QTest::mouseClick(gflax, Qt::LeftButton, {}, QPoint(8, gflax->height() / 2));
  // A second click on a checked radio button must not uncheck it, or the group would be left with
  // nothing chosen.
  EXPECT_TRUE(gflax->isChecked());
}

TEST(MainWindowTest, TheWindowHasItsSizeAndItsControlsTheirPlaces) {
  Window w;
  // The size is that of the client area only; the menu bar above it adds to the window's height.
  EXPECT_EQ(w.view->widgetOf(w.form->form)->size(), QSize(536, 657)) << "the client area";
  EXPECT_EQ(w.view->window()->windowTitle(), "Rastelle Studio");
  EXPECT_EQ(w.view->widgetOf(w.form->PushButton2)->geometry(), QRect(8, 589, 520, 27));
  EXPECT_EQ(w.view->widgetOf(w.form->Text1)->geometry(), QRect(16, 20, 378, 23)) << "inside its frame";
  EXPECT_EQ(w.widget<QPushButton>(w.form->PushButton4)->text(), "Add All PDF File(s) In Folder");
  EXPECT_EQ(w.widget<QTreeWidget>(w.form->ListView1)->headerItem()->text(0), "PDF File(s)");
  // QWidget::isEnabled is false when a parent is disabled, so the field reports false because
  // Frame2 starts disabled, whatever its own flag says.
  EXPECT_TRUE(w.widget<QLineEdit>(w.form->Txt_Pages)->isEnabled() == false) << "unreachable inside Frame2";
}

TEST(MainWindowTest, ModelChangesShowAndTypingIsStored) {
  Window w;
  // A change made on the model alone must reach both the slider and the frame's caption.
  w.form->Slider2.setValue(40);
  EXPECT_EQ(w.widget<QSlider>(w.form->Slider2)->value(), 40);
  EXPECT_EQ(w.widget<QGroupBox>(w.form->Frame5)->title(), "Output Quality: 40%");

  auto* field = w.widget<QLineEdit>(w.form->Text1);
  // Cleared first so that the keystrokes build the whole text; each keystroke passes through the
  // model to the settings file.
  field->clear();
  QTest::keyClicks(field, "/tmp/x");
  EXPECT_EQ(w.form->Text1.text(), "/tmp/x");
  EXPECT_EQ(w.storedInFile(key::kOutputFolder), "/tmp/x");

  QTest::mouseClick(w.widget<QCheckBox>(w.form->Check5), Qt::LeftButton, {}, QPoint(8, 7));
  EXPECT_EQ(w.form->Check5.value(), 1);
  // Ticking Check5 disables Option1.
  EXPECT_FALSE(w.view->widgetOf(w.form->Option1)->isEnabled());
}

TEST(MainWindowTest, TheHandShowsOverAButtonAndTheArrowOverAFrame) {
  Window w;
  // Asserted because without the cursor file, the checks of the custom pointer below would mean
  // nothing.
  ASSERT_TRUE(w.form->form.mouseIcon()) << "HAND-M.CUR ships beside the program";
  QWidget* button = w.view->widgetOf(w.form->PushButton2);
  QTest::mouseMove(button, QPoint(30, 10));
  // The form's custom pointer shows in Qt as a bitmap cursor on the whole window.
  EXPECT_EQ(w.form->form.mousePointer(), pointer::kCustom);
  EXPECT_EQ(w.view->window()->cursor().shape(), Qt::BitmapCursor);
  QWidget* frame = w.view->widgetOf(w.form->Frame6);
  QTest::mouseMove(frame, QPoint(frame->width() - 10, frame->height() - 5));
  EXPECT_EQ(w.form->form.mousePointer(), pointer::kDefault);
  EXPECT_EQ(w.view->window()->cursor().shape(), Qt::ArrowCursor);
}

TEST(MainWindowTest, TheRealListReordersByDraggingAndRemovesByDoubleClickAndDelete) {
  Window w;
  for (const char* path : {"/a.pdf", "/b.pdf", "/c.pdf", "/d.pdf"}) w.form->ListView1.addItem(path);
  auto* tree = w.widget<QTreeWidget>(w.form->ListView1);
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  QWidget* viewport = tree->viewport();
  // The middle of a row's visible rectangle, where a press or release lands on that item.
  auto centre = [&](int row) { return tree->visualItemRect(tree->topLevelItem(row)).center(); };
  // Dragging row 0 (/a.pdf) over row 1 and releasing on row 2 takes it out and puts it at index 2,
  // giving b, c, a, d.
  QTest::mousePress(viewport, Qt::LeftButton, {}, centre(0));
  QTest::mouseMove(viewport, centre(1));
  QTest::mouseMove(viewport, centre(2));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(2));
  EXPECT_EQ(w.form->ListView1.items(), (std::vector<std::string>{"/b.pdf", "/c.pdf", "/a.pdf", "/d.pdf"}));
  EXPECT_EQ(tree->topLevelItem(2)->text(0), "/a.pdf");
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));

  // A double click on row 0 removes /b.pdf, leaving c, a, d.
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, centre(0));
  EXPECT_EQ(w.form->ListView1.items(), (std::vector<std::string>{"/c.pdf", "/a.pdf", "/d.pdf"}));
  // Index 3 names /d.pdf, the third of c, a and d, which Delete then removes, leaving c and a.
  w.form->ListView1.setSelectedIndex(3);
  QTest::keyClick(tree, Qt::Key_Delete);
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "/a.pdf");
}

TEST(MainWindowTest, ModelsOutliveTheirWindowSafely) {
  Window w;
  w.form->ListView1.addItem("/a.pdf");
  // Only the window is destroyed; the form's models stay and must still take changes without
  // reaching deleted widgets.
  w.view.reset();
  w.form->Slider2.setValue(10);
  w.form->ListView1.addItem("/b.pdf");
  // With no window to ask, HitTest answers 0.
  EXPECT_EQ(w.form->ListView1.HitTest(10, 10), 0) << "no window to ask";
  EXPECT_EQ(w.form->Frame5.caption(), "Output Quality: 10%");
}

TEST(MainWindowTest, NamesShowAsTheyAreAndComeBackAsTheFileSystemSpellsThem) {
  Window w;
  // %p, %v and %m are QProgressBar's format placeholders; the text must show them literally, not
  // as a percentage or values.
  w.form->ProgressBar1.setText("Processing: 50%p off %v %m.pdf");
  EXPECT_EQ(w.widget<QProgressBar>(w.form->ProgressBar1)->text(), "Processing: 50%p off %v %m.pdf");

  // A drop offers every byte of a name, also bytes that are not UTF-8.
  QMimeData data;
  // fromEncoded keeps the raw bytes FF and FE, which are not valid UTF-8; fromLocalFile keeps the
  // question mark as part of the path, not as the start of a query.
  data.setUrls({QUrl::fromEncoded("file:///nowhere/%FF%FE%20x.pdf"), QUrl::fromLocalFile("/nowhere/Why?.pdf")});
  QWidget* viewport = w.widget<QTreeWidget>(w.form->ListView1)->viewport();
  // The enter event is sent before the drop because a drop arrives only over a viewport that
  // accepted the drag; both are delivered at once by sendEvent.
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(viewport, &enter);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(viewport, &drop);
  // The model keeps the file system's bytes, not the replacement characters the list shows.
  EXPECT_EQ(w.form->ListView1.items(), (std::vector<std::string>{"/nowhere/\xff\xfe x.pdf", "/nowhere/Why?.pdf"}));
  EXPECT_EQ(w.widget<QTreeWidget>(w.form->ListView1)->topLevelItem(0)->text(0),
            QString::fromUtf8("/nowhere/\xff\xfe x.pdf")) << "shown with replacement characters";

  // A dialog answers with the text Qt shows; the file system's own name is found again.
  test::TempDir dir;
  dir.write("in \xff/p\xfe.pdf", "x");
  // LocalPath maps text as Qt shows it back to the bytes of the name on disk; a name not on disk,
  // like plain ü, comes back as its UTF-8 bytes.
  EXPECT_EQ(LocalPath(QString::fromUtf8(dir.file("in \xff/p\xfe.pdf").c_str())), dir.file("in \xff/p\xfe.pdf"));
  EXPECT_EQ(LocalPath(QString::fromUtf8(dir.file("plain ü.pdf").c_str())), dir.file("plain ü.pdf"));
}

// Clear List and Delete pressed in the real window during a two-file run change nothing of it.
TEST(MainWindowTest, TheRealWindowKeepsTheListWhileARunReadsIt) {
  Window w;
  test::TempDir dir;
  // readyToRun puts a.pdf and b.pdf in the list; a failed ASSERT inside it returns only from the
  // helper, so the test checks HasFatalFailure itself.
  w.readyToRun(dir);
  if (testing::Test::HasFatalFailure()) return;
  auto* tree = w.widget<QTreeWidget>(w.form->ListView1);
  int presses = 0;
  bool waitCursor = false;
  // The conversion pumps events through the UI's doEvents, so this hook runs again and again while
  // the run is going on.
  w.ui.onDoEvents = [&] {
    // Processes pending events first so that the clicks below are delivered and the window
    // repaints.
    QCoreApplication::processEvents();
    if (!w.form->conversion.running()) return;
    if (const QCursor* cursor = QGuiApplication::overrideCursor()) waitCursor |= cursor->shape() == Qt::WaitCursor;
    // Stops after 21 rounds of presses so the hook does not keep pressing until the end of the
    // run.
    if (presses++ > 20) return;
    // Clear List and then Delete on the first item, both of which must be refused while the run
    // reads the list.
    QTest::mouseClick(w.widget<QPushButton>(w.form->PushButton5), Qt::LeftButton);
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_Delete);
  };
  w.ui.expectBox("Done.");
  // PushButton2 starts the run; the click returns only after the run has ended and Done. was
  // shown.
  QTest::mouseClick(w.widget<QPushButton>(w.form->PushButton2), Qt::LeftButton);
  EXPECT_GT(presses, 0);
  EXPECT_EQ(w.form->ListView1.items(), (std::vector<std::string>{dir.file("a.pdf"), dir.file("b.pdf")}));
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  // Each source gives its pages in out/, named by its stem and a three-digit page number.
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/a-001.bmp")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/b-001.bmp")));
  EXPECT_TRUE(waitCursor) << "the methods' hourglass shows over the program";
  // The hourglass is taken back off once the run has ended.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// What the command line hands the window is added as a drop of it would be: files as they
// are, folders with every file of their tree, in the order given.
TEST(MainWindowTest, FilesAndFoldersHandedToTheProgramAppearInItsList) {
  Window w;
  test::TempDir dir;
  dir.write("tree/b.pdf", "x");
  dir.write("tree/sub/c.txt", "x");
  // a.pdf is never written and still goes in as given; the folder brings every file of its tree,
  // c.txt included, whatever its type.
  w.form->OpenFiles({dir.file("a.pdf"), dir.file("tree")});
  EXPECT_EQ(w.form->ListView1.items(),
            (std::vector<std::string>{dir.file("a.pdf"), dir.file("tree/b.pdf"), dir.file("tree/sub/c.txt")}));
  EXPECT_EQ(w.widget<QTreeWidget>(w.form->ListView1)->topLevelItemCount(), 3);
}

// The control whose widget holds the focus (an editable box's own line edit included).
std::string FocusedControl(Window& w) {
  // Walks up the parents because the focus can sit on a child widget, such as an editable combo's
  // line edit, and not on the control's own widget.
  for (QWidget* f = QApplication::focusWidget(); f; f = f->parentWidget())
    for (Control* c : w.form->allControls())
      if (w.view->widgetOf(*c) == f) return c->name();
  return "<none>";
}

TEST(MainWindowTest, TabFollowsTheTableAndArrowsSelectInAGroup) {
  Window w;
  // Keys and focus changes take effect only in the active window, so the test waits for the
  // activation.
  w.view->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.view->window()));
  w.view->widgetOf(w.form->ListView1)->setFocus();
  std::vector<std::string> visited;
  // Fourteen presses record the start and thirteen moves, so seeing ListView1 again shows that the
  // cycle is closed.
  for (int i = 0; i < 14; ++i) {
    visited.push_back(FocusedControl(w));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"ListView1", "Option2", "Check5", "PushButton1", "PushButton4",
                                               "PushButton2", "PushButton5", "PushButton6", "Slider2", "PushButton3",
                                               "Text1", "PushButton7", "Option5", "ListView1"}))
      << "only the selected button of a group, no frames, labels or progress bar";

  w.view->widgetOf(w.form->Option2)->setFocus();
  // An arrow key in a group moves to the next button and checks it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_TRUE(w.form->Option3.value()) << "the arrow selects, as a click would";
  // Option3 is stored as 2.
  EXPECT_EQ(w.storedInFile(key::kOption), "2");
  EXPECT_EQ(FocusedControl(w), "Option3");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_TRUE(w.form->Option2.value());
}

TEST(MainWindowTest, TheResolutionBoxHoldsWhatItShowsAndCaptionsAreWhole) {
  Window w;
  // Option4 enables Frame2, which holds the resolution box.
  w.form->Option4.setValue(true);
  auto* combo = w.widget<QComboBox>(w.form->Combo_Resolution);
  combo->lineEdit()->clear();
  // An editable QComboBox completes typed text to a matching item by default; the box must hold
  // exactly what was typed.
  QTest::keyClicks(combo->lineEdit(), "14");
  EXPECT_EQ(combo->currentText(), "14") << "no completion typed ahead";
  EXPECT_EQ(w.form->Combo_Resolution.text(), "14");
  EXPECT_EQ(w.storedInFile(key::kResolution), "14");
  for (Control* c : w.form->allControls()) {
    QWidget* widget = w.view->widgetOf(*c);
    // A button must be at least as wide as its caption's advance plus an 8 px margin.
    if (c->kind() == ControlKind::PushButton) {  // a button's own width: its text and a margin
      EXPECT_LE(widget->fontMetrics().horizontalAdvance(QString::fromStdString(c->caption())) + 8, widget->width())
          << c->name();
      continue;
    }
    const bool captioned = c->kind() == ControlKind::Label || c->kind() == ControlKind::OptionButton ||
                           c->kind() == ControlKind::CheckBox;
    if (!captioned) continue;
    // A label, radio button or check box whose size hint is wider than its widget shows its
    // caption cut off.
    EXPECT_LE(widget->sizeHint().width(), widget->width()) << c->name() << " \"" << c->caption() << "\" is cut";
  }
}

TEST(MainWindowTest, AButtonInsideADisabledFrameKeepsItsLookAndLongPathsKeepTheirNames) {
  Window w;
  QWidget* question = w.view->widgetOf(w.form->PushButton3);
  // Shrunk by 2 px on each side so the corners, which show the frame behind the button, are left
  // out of the comparison.
  const QRect face = question->rect().adjusted(2, 2, -2, -2);  // the corners show the frame behind
  const QImage enabled = question->grab(face).toImage();
  // Selecting Option3 disables Frame5, which holds PushButton3.
  w.form->Option3.setValue(true);  // the quality frame is disabled for this method
  ASSERT_FALSE(w.view->widgetOf(w.form->Frame5)->isEnabled());
  EXPECT_EQ(question->grab(face).toImage(), enabled) << "unreachable, but not disabled itself";

  // A dialog over the window takes the skin too; its own disabled buttons (OK while a field
  // is wrong) must look it.
  QDialog dialog(w.view->window());
  QPushButton ok("OK", &dialog);
  // Given the question button's size so that the same face rectangle fits inside it.
  ok.resize(question->size());
  const QImage okEnabled = ok.grab(face).toImage();
  ok.setEnabled(false);
  EXPECT_NE(ok.grab(face).toImage(), okEnabled) << "disabled in a dialog, and greyed";

  const std::string path = "/home/ann/" + std::string(200, 'd') + "/the file that matters.pdf";
  w.form->ListView1.addItem(path);
  auto* tree = w.widget<QTreeWidget>(w.form->ListView1);
  // Middle elision keeps both the start of a long path and the file name at its end, while the
  // tooltip holds the whole path.
  EXPECT_EQ(tree->textElideMode(), Qt::ElideMiddle);
  EXPECT_EQ(tree->topLevelItem(0)->toolTip(0).toStdString(), path);
  EXPECT_GE(tree->columnWidth(0), tree->viewport()->width()) << "the column spans the list";
}

// Relative luminance and contrast as WCAG defines them.
double Luminance(QColor c) {
  // Each sRGB channel is made linear: values up to 0.03928 are divided by 12.92, larger ones are
  // raised to the power 2.4; white gives 1 and black 0.
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The ratio goes from 1 for equal colours to 21 for white on black: (1 + 0.05) / (0 + 0.05).
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(MainWindowTest, ButtonCaptionsStayReadableUnderADarkPalette) {
  // The palette is saved so it can be set back at the end; the window lives in its own block so it
  // is destroyed first.
  const QPalette light = QApplication::palette();
  QPalette dark;
  dark.setColor(QPalette::Window, QColor("#2a2e32"));
  dark.setColor(QPalette::WindowText, QColor("#fcfcfc"));
  dark.setColor(QPalette::Button, QColor("#31363b"));
  dark.setColor(QPalette::ButtonText, QColor("#fcfcfc"));
  dark.setColor(QPalette::Base, QColor("#1b1e20"));
  dark.setColor(QPalette::Text, QColor("#fcfcfc"));
  QApplication::setPalette(dark);
  {
    Window w;
    ASSERT_TRUE(w.form->SkinFramework1.applied()) << "the skin beside the program";
    for (Control* c : w.form->allControls()) {
      if (c->kind() != ControlKind::PushButton) continue;
      const QImage image = w.view->widgetOf(*c)->grab().toImage();
      // The background is sampled in the middle of the third row, on the button's face above its
      // caption.
      const QColor background = image.pixelColor(image.width() / 2, 3);
      // Starts at 1, the lowest contrast possible; every pixel between the 4 px side edges is
      // compared with the background.
      double best = 1;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 4; x < image.width() - 4; ++x) best = std::max(best, Contrast(image.pixelColor(x, y), background));
      // 4.5 is the WCAG minimum contrast for normal text.
      EXPECT_GE(best, 4.5) << c->name() << " \"" << c->caption() << "\"";
    }
  }
  QApplication::setPalette(light);
}

TEST(MainWindowTest, ClosingTheWindowEndsTheProgram) {
  Window w;
  w.view->window()->close();
  // Closing the window asks the environment once to end the program.
  EXPECT_EQ(w.env.endRequests, 1);
}

}  // namespace
}  // namespace rastelle
