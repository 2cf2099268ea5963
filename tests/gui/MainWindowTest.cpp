#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include "app/Form1.h"
#include "fakes/TestEnvironment.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtView.h"
#include "support/Settings.h"

namespace rastelle {
namespace {

// The real window over the real settings file, with scripted boxes.
struct Window {
  test::FakeUi ui;
  QtSettingsStore store;
  PosixFiles files;
  test::FakeEnvironment env;
  FilePictures pictures;
  PosixShell shell{"rastelle-cmd"};
  Components components;
  Context ctx{Services{ui, store, files, env, pictures, shell, components}};
  std::unique_ptr<Form1> form;
  std::unique_ptr<QtView> view;

  Window() {
    QFile::remove(QtSettingsStore::FileFor(kSettingsApp));
    env.programDir = RUNTIME_DIR;
    form = std::make_unique<Form1>(ctx);
    form->Form_Load();
    view = std::make_unique<QtView>(form->allControls());
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  }
  template <class W>
  W* widget(const Control& c) {
    return qobject_cast<W*>(view->widgetOf(c));
  }
  QString storedInFile(const char* key) {
    QSettings file(QtSettingsStore::FileFor(kSettingsApp), QSettings::IniFormat);
    return file.value(QString(kSettingsSection) + "/" + key, "<absent>").toString();
  }
};

TEST(MainWindowTest, ClickingARealRadioButtonReachesTheModelAndTheSettingsFile) {
  Window w;
  auto* gflax = w.widget<QRadioButton>(w.form->Option4);
  ASSERT_TRUE(gflax);
  QTest::mouseClick(gflax, Qt::LeftButton, {}, QPoint(8, gflax->height() / 2));
  EXPECT_TRUE(w.form->Option4.value());
  EXPECT_FALSE(w.widget<QRadioButton>(w.form->Option2)->isChecked()) << "the group follows the model";
  EXPECT_TRUE(w.view->widgetOf(w.form->Frame2)->isEnabled());
  EXPECT_EQ(w.storedInFile(key::kOption), "4");

  // Clicking the selected button again leaves it selected.
  QTest::mouseClick(gflax, Qt::LeftButton, {}, QPoint(8, gflax->height() / 2));
  EXPECT_TRUE(gflax->isChecked());
}

TEST(MainWindowTest, TheWindowHasItsSizeAndItsControlsTheirPlaces) {
  Window w;
  EXPECT_EQ(w.view->window()->size(), QSize(536, 657));
  EXPECT_EQ(w.view->window()->windowTitle(), "Rastelle Studio");
  EXPECT_EQ(w.view->widgetOf(w.form->PushButton2)->geometry(), QRect(8, 589, 520, 27));
  EXPECT_EQ(w.view->widgetOf(w.form->Text1)->geometry(), QRect(16, 20, 378, 23)) << "inside its frame";
  EXPECT_EQ(w.widget<QPushButton>(w.form->PushButton4)->text(), "Add All PDF File(s) In Folder");
  EXPECT_EQ(w.widget<QTreeWidget>(w.form->ListView1)->headerItem()->text(0), "PDF File(s)");
  EXPECT_TRUE(w.widget<QLineEdit>(w.form->Txt_Pages)->isEnabled() == false) << "unreachable inside Frame2";
}

TEST(MainWindowTest, ModelChangesShowAndTypingIsStored) {
  Window w;
  w.form->Slider2.setValue(40);
  EXPECT_EQ(w.widget<QSlider>(w.form->Slider2)->value(), 40);
  EXPECT_EQ(w.widget<QGroupBox>(w.form->Frame5)->title(), "Output Quality: 40%");

  auto* field = w.widget<QLineEdit>(w.form->Text1);
  field->clear();
  QTest::keyClicks(field, "/tmp/x");
  EXPECT_EQ(w.form->Text1.text(), "/tmp/x");
  EXPECT_EQ(w.storedInFile(key::kOutputFolder), "/tmp/x");

  QTest::mouseClick(w.widget<QCheckBox>(w.form->Check5), Qt::LeftButton, {}, QPoint(8, 7));
  EXPECT_EQ(w.form->Check5.value(), 1);
  EXPECT_FALSE(w.view->widgetOf(w.form->Option1)->isEnabled());
}

TEST(MainWindowTest, TheHandShowsOverAButtonAndTheArrowOverAFrame) {
  Window w;
  ASSERT_TRUE(w.form->form.mouseIcon()) << "HAND-M.CUR ships beside the program";
  QWidget* button = w.view->widgetOf(w.form->PushButton2);
  QTest::mouseMove(button, QPoint(30, 10));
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
  auto centre = [&](int row) { return tree->visualItemRect(tree->topLevelItem(row)).center(); };
  QTest::mousePress(viewport, Qt::LeftButton, {}, centre(0));
  QTest::mouseMove(viewport, centre(1));
  QTest::mouseMove(viewport, centre(2));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(2));
  EXPECT_EQ(w.form->ListView1.items(), (std::vector<std::string>{"/b.pdf", "/c.pdf", "/a.pdf", "/d.pdf"}));
  EXPECT_EQ(tree->topLevelItem(2)->text(0), "/a.pdf");
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));

  QTest::mouseDClick(viewport, Qt::LeftButton, {}, centre(0));
  EXPECT_EQ(w.form->ListView1.items(), (std::vector<std::string>{"/c.pdf", "/a.pdf", "/d.pdf"}));
  w.form->ListView1.setSelectedIndex(3);
  QTest::keyClick(tree, Qt::Key_Delete);
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "/a.pdf");
}

TEST(MainWindowTest, ModelsOutliveTheirWindowSafely) {
  Window w;
  w.form->ListView1.addItem("/a.pdf");
  w.view.reset();
  w.form->Slider2.setValue(10);
  w.form->ListView1.addItem("/b.pdf");
  EXPECT_EQ(w.form->ListView1.HitTest(10, 10), 0) << "no window to ask";
  EXPECT_EQ(w.form->Frame5.caption(), "Output Quality: 10%");
}

TEST(MainWindowTest, ClosingTheWindowEndsTheProgram) {
  Window w;
  w.view->window()->close();
  EXPECT_EQ(w.env.endRequests, 1);
}

}  // namespace
}  // namespace rastelle
