// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTreeWidget>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fakes/Fixtures.h"
#include "gui/RealWindow.h"
#include "options/OutputOptionsDialog.h"
#include "options/OutputSettings.h"
#include "platform/qt/OutputOptionsWindow.h"

namespace rastelle {
namespace {

using Window = test::RealWindow;
using namespace std::chrono_literals;

// The dialog as the menu opens it, shown over the window but not waited for.
struct OpenDialog {
  // The presenter is declared before the dialog, so it is constructed first. The dialog is built
  // over it by reference and, being declared later, is destroyed first.
  OutputOptionsDialog presenter;
  OutputOptionsWindow dialog;
  // Builds the presenter from the window's own context, conversion plan, output choices, passwords
  // and file list, so the dialog edits what the window will use. The dialog is parented to the
  // main window.
  explicit OpenDialog(Window& w)
      : presenter(w.ctx, w.form->conversion.plan(), w.form->conversion.output, w.form->conversion.passwords(),
                  w.form->ListView1),
        dialog(presenter, w.view->window()) {
    dialog.show();
    // Waiting for exposure lets later clicks and key presses reach a mapped widget on the
    // offscreen platform.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }
  // qobject_cast gives null when the field's widget is not a line edit, so only text fields may be
  // passed here; combo does the same for combo boxes.
  QLineEdit* line(OutputField f) { return qobject_cast<QLineEdit*>(dialog.fieldWidget(f)); }
  QComboBox* combo(OutputField f) { return qobject_cast<QComboBox*>(dialog.fieldWidget(f)); }
  void type(OutputField f, const QString& text) {
    // Selecting all first makes the typed keys replace the field's text instead of appending to
    // it, so typing "150" after "5" leaves "150".
    line(f)->selectAll();
    QTest::keyClicks(line(f), text);
  }
  // Picks the entry whose item data equals the value. If no entry matches, findData gives -1 and
  // the combo is left with no current entry.
  void choose(OutputField f, const char* value) { combo(f)->setCurrentIndex(combo(f)->findData(QString(value))); }
  // A null pixmap means no preview picture has been put into the label yet.
  bool pictureShown() { return !dialog.pictureLabel()->pixmap().isNull(); }
};

// Reads the output section straight from the settings file, not through the store. A missing key
// gives "<absent>", which tells it apart from a stored empty value.
QString StoredOutput(const char* key) {
  QSettings file(QtSettingsStore::FileFor(kSettingsApp), QSettings::IniFormat);
  return file.value(QString(kOutputSection) + "/" + key, "<absent>").toString();
}

// True once any key of the output section exists in the settings file.
bool OutputGroupStored() {
  QSettings file(QtSettingsStore::FileFor(kSettingsApp), QSettings::IniFormat);
  return file.childGroups().contains(kOutputSection);
}

TEST(OutputOptionsTest, BadInputIsShownAtTheFieldAndOkStoresOnlyMendedChoices) {
  Window w;
  // A value in the window's own section, written before the dialog opens, so the test can later
  // check that Ok leaves it alone.
  w.store.write(kSettingsApp, kSettingsSection, "Option", "2");
  OpenDialog d(w);
  d.choose(OutputField::Format, "png");
  // 5 lies below the 10 to 2400 range, so the field's problem label must appear.
  d.type(OutputField::Resolution, "5");
  QLabel* problem = d.dialog.problemLabel(OutputField::Resolution);
  EXPECT_TRUE(problem->isVisible());
  EXPECT_TRUE(problem->text().contains("10 to 2400")) << problem->text().toStdString();
  // The problem label's text has two leading characters before the message. The field's accessible
  // description and tooltip hold only the message.
  EXPECT_EQ(d.line(OutputField::Resolution)->accessibleDescription(), problem->text().mid(2));
  EXPECT_EQ(d.line(OutputField::Resolution)->toolTip(), problem->text().mid(2));
  EXPECT_TRUE(d.dialog.fieldWidget(OutputField::MirrorFolders)->toolTip().contains("same subfolder"))
      << "a field's own tip stays while nothing is wrong with it";
  // Ok stays disabled while any field has a problem.
  EXPECT_FALSE(d.dialog.okButton()->isEnabled());
  // A range whose end comes before its start is a second, separate problem.
  d.type(OutputField::PageRange, "5-3");
  EXPECT_TRUE(d.dialog.problemLabel(OutputField::PageRange)->isVisible());

  d.type(OutputField::Resolution, "150");
  d.type(OutputField::PageRange, "2-");
  EXPECT_FALSE(problem->isVisible());
  EXPECT_FALSE(d.dialog.problemLabel(OutputField::PageRange)->isVisible());
  d.type(OutputField::NameTemplate, "{name}_{page:03}");
  // The example file name needs a file in the list, so with an empty list the label is empty.
  EXPECT_EQ(d.dialog.nameLabel()->text(), "") << "no file in the list";
  ASSERT_TRUE(d.dialog.okButton()->isEnabled());
  QTest::mouseClick(d.dialog.okButton(), Qt::LeftButton);
  EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
  EXPECT_EQ(StoredOutput("Format"), "png");
  EXPECT_EQ(StoredOutput("Resolution"), "150");
  EXPECT_EQ(StoredOutput("PageRange"), "2-");
  EXPECT_EQ(StoredOutput("NameTemplate"), "{name}_{page:03}");
  // Ok wrote only the output section; the window's section still holds the value written before
  // the dialog opened.
  EXPECT_EQ(w.storedInFile("Option"), "2") << "the window's own settings stay";
  // Ok also updates the window's in-memory output choices, not only the file.
  EXPECT_EQ(w.form->conversion.output.page.format, ImageFormat::Png);
}

TEST(OutputOptionsTest, CancelStoresNothingAndRestoreDefaultsEmptiesTheGroup) {
  Window w;
  {
    // The dialog lives in its own scope, so it is closed and destroyed before the checks that
    // follow.
    OpenDialog d(w);
    d.choose(OutputField::Format, "tiff");
    QTest::mouseClick(d.dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
  }
  // Cancel wrote nothing to the file and left the window's choices at their defaults.
  EXPECT_FALSE(OutputGroupStored());
  EXPECT_EQ(w.form->conversion.output, OutputChoices{});

  // These stored choices are loaded into the window before the dialog opens, so the dialog starts
  // from "png" and depth 8 instead of the defaults.
  w.store.write(kSettingsApp, kOutputSection, "Format", "png");
  w.store.write(kSettingsApp, kOutputSection, "Depth", "8");
  std::vector<std::string> problems;
  // Reloads the window's output choices from the values just written. problems collects whatever
  // the loader reports and is not checked here.
  w.form->conversion.output = LoadOutputChoices(w.ctx, problems);
  OpenDialog d(w);
  EXPECT_EQ(d.combo(OutputField::Format)->currentData().toString(), "png");
  // Restore defaults removes the whole output section from the file. It resets every shown field
  // (format back to "bmp", depth to the empty entry) and the window's choices, without closing the
  // dialog.
  QTest::mouseClick(d.dialog.restoreButton(), Qt::LeftButton);
  EXPECT_FALSE(OutputGroupStored());
  EXPECT_EQ(d.combo(OutputField::Format)->currentData().toString(), "bmp");
  EXPECT_EQ(d.combo(OutputField::Depth)->currentData().toString(), "");
  EXPECT_EQ(w.form->conversion.output, OutputChoices{});
  EXPECT_TRUE(d.dialog.isVisible()) << "the dialog stays open";
}

TEST(OutputOptionsTest, ThePreviewDrawsInTheRendererChildAndPagesThroughTheDocument) {
  Window w;
  test::TempDir dir;
  ASSERT_TRUE(test::MakePdf(dir.file("three.pdf"), 3));
  w.form->ListView1.addItem(dir.file("three.pdf"));
  // Option1 selects the page renderer, so the preview is drawn by the renderer child process.
  w.form->Option1.setValue(true);  // drawn by the page renderer
  OpenDialog d(w);
  // The wait allows up to 30 seconds. On failure it prints the picture label's text.
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.pictureShown(); }, 30000)) << d.dialog.pictureLabel()->text().toStdString();
  EXPECT_EQ(d.dialog.titleLabel()->text(), "three.pdf, page 1 of 3");
  EXPECT_TRUE(d.dialog.sizesLabel()->text().startsWith("1275 × 1650 pixels")) << d.dialog.sizesLabel()->text().toStdString();
  EXPECT_EQ(d.dialog.nameLabel()->text(), "Page 1 becomes: three_Page_1.bmp");
  // Page 1 has no previous page; with 3 pages, Next is enabled.
  EXPECT_FALSE(d.dialog.previousButton()->isEnabled());
  ASSERT_TRUE(d.dialog.nextButton()->isEnabled());
  QTest::mouseClick(d.dialog.nextButton(), Qt::LeftButton);
  // The title switches to the drawing message at once. The picture of page 1 stays until page 2
  // replaces it.
  EXPECT_EQ(d.dialog.titleLabel()->text(), "Drawing page 2…");
  EXPECT_TRUE(d.pictureShown()) << "page 1 stays until page 2 is there";
  // An empty status means the presenter has finished drawing the requested page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.presenter.preview().status.empty(); }, 30000));
  EXPECT_EQ(d.dialog.titleLabel()->text(), "three.pdf, page 2 of 3");
  EXPECT_EQ(d.presenter.drawing()->page, 2);

  // The example name always describes page 1, whatever page the preview shows. {pages} is the
  // document's page count, 3 here.
  d.type(OutputField::NameTemplate, "{name} {page} of {pages}");
  EXPECT_EQ(d.dialog.nameLabel()->text(), "Page 1 becomes: three 1 of 3.bmp");
}

// A page that never ends drawing: a change of choice drops the drawing (its child is stopped,
// not left beside the next), and the time limit ends the last with its reason.
TEST(OutputOptionsTest, ADrawingIsDroppedWhenAChoiceChangesAndEndsAtItsLimit) {
  // Limits each page drawing to 3 seconds, so the endless document must end with the time-limit
  // message well inside the 20-second wait below.
  test::ScopedEnv pageTime("RASTELLE_PAGE_SECONDS", "3");
  Window w;
  test::TempDir dir;
  // A PDF with nested forms that the renderer never finishes drawing.
  test::MakeNestedFormsPdf(dir.file("endless.pdf"));
  w.form->ListView1.addItem(dir.file("endless.pdf"));
  w.form->Option1.setValue(true);
  OpenDialog d(w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.presenter.preview().status == "Drawing page 1…"; }, 10000))
      << d.presenter.preview().status;
  // Gives the renderer child time to start before the running renderers are counted.
  QTest::qWait(300);
  const int renderers = test::ChildrenRunning("rastelle-render");
  // Changing a choice starts a new drawing with depth 8. The drawing in progress must be dropped.
  d.choose(OutputField::Depth, "8");
  EXPECT_EQ(d.presenter.drawing()->output.depth, 8);
  QTest::qWait(300);
  // After the change, the count of running renderer children must not have grown. The new
  // drawing's child replaces the dropped one instead of running beside it.
  EXPECT_LE(test::ChildrenRunning("rastelle-render"), renderers) << "the dropped drawing's renderer still runs";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d.presenter.preview().status.starts_with("Drawing"); }, 20000));
  // The time-limit message names the limit in seconds.
  EXPECT_EQ(d.dialog.pictureLabel()->text(), "Preview unavailable: it took longer than 3 seconds");
  // A failed preview does not stop the user from accepting the choices.
  EXPECT_TRUE(d.dialog.okButton()->isEnabled());
}

TEST(OutputOptionsTest, EveryFieldHasAnAccessibleNameAndTheKeyboardFollowsTheLayout) {
  Window w;
  OpenDialog d(w);
  // Fields in layout order, which Tab must follow. The dialog's buttons are appended after them.
  const OutputField order[] = {OutputField::Format,     OutputField::Multipage,    OutputField::Depth,
                               OutputField::Threshold,  OutputField::Lossless,     OutputField::Smooth,
                               OutputField::Resolution, OutputField::PageRange,    OutputField::NameTemplate,
                               OutputField::Existing,   OutputField::MirrorFolders};
  std::vector<QWidget*> expected;
  for (OutputField f : order) expected.push_back(d.dialog.fieldWidget(f));
  for (QWidget* widget : std::initializer_list<QWidget*>{d.dialog.previousButton(), d.dialog.nextButton(),
                                                         d.dialog.okButton(), d.dialog.cancelButton(),
                                                         d.dialog.restoreButton()})
    expected.push_back(widget);
  for (QWidget* widget : expected) EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
  // Enable every field, so that the chain holds them all.
  d.choose(OutputField::Format, "tiff");
  d.choose(OutputField::Depth, "1");
  std::vector<QWidget*> chain;
  QWidget* at = expected.front();
  // Walks the focus chain from the first field and keeps one widget per expected entry. Widgets
  // that take no Tab focus, or are not among the expected ones, are skipped, so labels and other
  // widgets do not count.
  for (std::size_t i = 0; i < expected.size(); ++i, at = at->nextInFocusChain()) {
    while (!(at->focusPolicy() & Qt::TabFocus) || std::find(expected.begin(), expected.end(), at) == expected.end())
      at = at->nextInFocusChain();
    chain.push_back(at);
  }
  EXPECT_EQ(chain, expected);
}

TEST(OutputOptionsTest, ProblemsStayReadableInADarkPalette) {
  Window w;
  OpenDialog d(w);
  // A palette with a dark window and light text, against which the problem label's text colour is
  // judged.
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  d.dialog.setPalette(dark);
  d.type(OutputField::Resolution, "1");
  // The problem label's text must be lighter than mid-grey (lightness above 128 of 255) on the
  // dark window.
  const QColor text = d.dialog.problemLabel(OutputField::Resolution)->palette().color(QPalette::WindowText);
  EXPECT_GT(text.lightness(), 128) << "light text on the dark window";
  d.dialog.setPalette(QApplication::style()->standardPalette());
  // A new value is typed after the palette returns to the style's standard palette. The problem
  // label's text must then be darker than mid-grey.
  d.type(OutputField::Resolution, "2");
  EXPECT_LT(d.dialog.problemLabel(OutputField::Resolution)->palette().color(QPalette::WindowText).lightness(), 128);
}

TEST(OutputOptionsTest, HoveringAListItemShowsItsFirstPageCountAndSizeDrawnOnce) {
  Window w;
  test::TempDir dir;
  ASSERT_TRUE(test::MakePdf(dir.file("letter.pdf"), 2));
  w.form->ListView1.addItem(dir.file("letter.pdf"));
  auto* tree = w.widget<QTreeWidget>(w.form->ListView1);
  QWidget* viewport = tree->viewport();
  // The viewport's pointer shape before hovering, so the test can check that the tip leaves it
  // unchanged.
  const Qt::CursorShape pointer = viewport->cursor().shape();
  const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).center();
  // Sends the tooltip help event Qt sends when the pointer rests on a spot, here the item's
  // centre.
  const auto hover = [&] {
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
  };
  hover();
  ASSERT_TRUE(w.view->itemTip());
  auto* text = w.view->itemTip()->findChild<QLabel*>("ItemTipText");
  auto* picture = w.view->itemTip()->findChild<QLabel*>("ItemTipPicture");
  // While the first page is being drawn, the tip shows the file name and a drawing message on two
  // lines.
  EXPECT_EQ(text->text(), "letter.pdf\nDrawing the first page…");
  // The list's own tooltip text appears in the tip's hint label.
  EXPECT_EQ(w.view->itemTip()->findChild<QLabel*>("ItemTipHint")->text().toStdString(), w.form->ListView1.toolTip())
      << "the list's own tip stays with it";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->pixmap().isNull(); }, 30000));
  EXPECT_EQ(text->text(), "letter.pdf\n2 pages, 216 × 279 mm (Letter)");
  EXPECT_EQ(viewport->cursor().shape(), pointer) << "the list's own pointer stays";

  // Four pixels above the viewport's bottom edge, a point below the only item.
  const QPointF off(at.x(), viewport->height() - 4);  // below the only item
  QMouseEvent move(QEvent::MouseMove, off, viewport->mapToGlobal(off), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  // Moving off the item hides the tip.
  EXPECT_FALSE(w.view->itemTip());
  hover();
  ASSERT_TRUE(w.view->itemTip());
  // On the second hover the picture is there at once, from the first drawing. drawingsStarted
  // confirms that no second drawing began.
  EXPECT_FALSE(picture->pixmap().isNull());
  EXPECT_EQ(w.form->firstPageTips.drawingsStarted(), 1) << "drawn once";
}

}  // namespace
}  // namespace rastelle
