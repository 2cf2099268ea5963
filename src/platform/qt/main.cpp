// Starts the program: the services, the main window's start-up, then the window.

#include <QApplication>
#include <QStyleFactory>

#include "app/Form1.h"
#include "platform/Components.h"
#include "platform/components/BuiltInComponents.h"
#include "platform/pictures/FilePictures.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/PosixShell.h"
#include "platform/qt/QtEnvironment.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtUi.h"
#include "platform/qt/QtView.h"
#include "support/ErrorReport.h"

int main(int argc, char** argv) {
  using namespace rastelle;
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  QtUi ui;
  QtSettingsStore store;
  PosixFiles files;
  PosixShell shell(QCoreApplication::applicationDirPath().toStdString() + "/rastelle-cmd");
  QtEnvironment env(&shell);
  FilePictures pictures;
  Components components;
  AddBuiltInComponents(components, files,
                       {QCoreApplication::applicationDirPath().toStdString() + "/rastelle-render", [&ui] { ui.doEvents(); }});
  Context ctx(Services{ui, store, files, env, pictures, shell, components});
  try {
    env.tempFolder();  // made now, taking along the folders of instances that were killed
  } catch (const Failure&) {
    // reported by the run that needs it
  }

  Form1 form(ctx);
  form.Form_Load();  // its reports appear before the window

  QtView view(form.allControls(), &form.screen);
  ui.setOwner(view.window());
  view.setFailureHandler([&ctx](const Control& control) {
    ShowErrorReport(ctx, CurrentFailure(), "Rastelle2021/08/31.Form1." + control.name(), 0);
  });
  view.show();
  return QApplication::exec();
}
