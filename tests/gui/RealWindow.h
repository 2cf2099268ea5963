// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/Form1.h"
#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "platform/qt/QtPreviewDrawings.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtView.h"
#include "support/Settings.h"

namespace rastelle::test {

// The real window over the real settings file, with scripted boxes.
struct RealWindow {
  // Member order matters: each service below is constructed before the ctx that refers to it, and
  // drawingFolder before the drawings lambda that returns its path.
  test::FakeUi ui;
  QtSettingsStore store;
  PosixFiles files;
  test::FakeEnvironment env;
  FilePictures pictures;
  PosixShell shell{BUILD_DIR "/rastelle-cmd"};
  Components components;
  test::TempDir drawingFolder;
  // Previews are drawn through the shared renderer pool at RENDER_PATH and written into
  // drawingFolder, whose path is read through the lambda each time.
  QtPreviewDrawings drawings{PreviewSetup{RendererPool::Shared(RENDER_PATH), BUILD_DIR "/ps/gswin32c",
                                       [this] { return drawingFolder.path(); }}};
  Context ctx{Services{ui, store, files, env, pictures, shell, components, nullptr, nullptr, &drawings}};
  std::unique_ptr<Form1> form;
  std::unique_ptr<QtView> view;

  RealWindow() {
    // Deletes the real settings file first, so each test starts with no stored settings.
    QFile::remove(QtSettingsStore::FileFor(kSettingsApp));
    // The callback given with RENDER_PATH runs pending UI events through the fake UI.
    AddBuiltInComponents(components, files, {RENDER_PATH, [this] { ui.doEvents(); }});
    env.programDir = RUNTIME_DIR;
    form = std::make_unique<Form1>(ctx);
    form->Form_Load();
    // The view is built only after Form_Load, over every control of the form.
    view = std::make_unique<QtView>(form->allControls(), &form->screen);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  }
  template <class W>
  W* widget(const Control& c) {
    // Null when the control's widget is not a W.
    return qobject_cast<W*>(view->widgetOf(c));
  }
  // Two one-page PDFs in the list of a window whose run writes into `dir`, ready to start.
  void readyToRun(const test::TempDir& dir) {
    // Points the program folder at the build tree and the temporary folder into dir. The run's
    // output goes to dir/out.
    env.programDir = BUILD_DIR;
    env.temp = dir.file("temp");
    std::filesystem::create_directories(dir.file("temp"));
    std::filesystem::create_directories(dir.file("out"));
    form->Text1.setText(dir.file("out"));
    for (const char* name : {"a.pdf", "b.pdf"}) {
      // An ASSERT failure here returns from readyToRun only, and the caller continues with a
      // shorter list.
      ASSERT_TRUE(test::MakePdf(dir.file(name), 1));
      form->ListView1.addItem(dir.file(name));
    }
  }
  QString storedInFile(const char* key) {
    QSettings file(QtSettingsStore::FileFor(kSettingsApp), QSettings::IniFormat);
    // "<absent>" tells a missing key apart from a stored empty value.
    return file.value(QString(kSettingsSection) + "/" + key, "<absent>").toString();
  }
};

}  // namespace rastelle::test
