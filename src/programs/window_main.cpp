// SPDX-License-Identifier: GPL-3.0-or-later
// The window's program: the window with its start-up. The program a user starts,
// rastelle-studio, hands it the command line when it asks for the window; given one that asks
// for no window, it does what rastelle-studio does.

#include <QApplication>
#include <QStyleFactory>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "platform/Components.h"
#include "platform/components/BuiltInComponents.h"
#include "platform/components/RendererDocuments.h"
#include "platform/pictures/FilePictures.h"
#include "platform/posix/KeeperHints.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/PosixShell.h"
#include "platform/qt/EndRequests.h"
#include "platform/qt/QtEnvironment.h"
#include "platform/qt/QtPreviewDrawings.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtUi.h"
#include "platform/qt/QtView.h"
#include "programs/WithoutWindow.h"
#include "support/ErrorReport.h"
#include "sys/ProgramFolder.h"

namespace {

using namespace rastelle;

// The page renderer, waited for with the window's events handled.
RendererSetup RendererFor(const std::string& folder, Ui& ui) {
  return {folder + "/rastelle-render", [&ui] { ui.doEvents(); }};
}

// The pages drawn for a look before converting go into a folder of the private work folder.
std::string DrawingFolder(Environment& env) {
  const std::string folder = env.tempFolder() + "/drawings";
  std::filesystem::create_directories(folder);
  return folder;
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

// Whether the toolkit's option `name` was given, as "-name value" or "-name=value".
bool GivesToolkitOption(const CommandLine& line, const std::string& name) {
  return std::any_of(line.toolkit.begin(), line.toolkit.end(),
                     [&](const std::string& a) { return a == name || a.starts_with(name + "="); });
}

int Window(char* program, const CommandLine& line) {
  if (!HasDisplay() && !GivesToolkitOption(line, "-platform")) {
    std::cerr << "rastelle-studio: there is no display to open the window on; to convert without a window, use "
                 "--convert (see --help)\n";
    return 1;
  }
  const ProgramFolderLookup found = FindProgramFolder();
  if (found.folder.empty()) {
    std::cerr << "rastelle-studio: cannot find its helpers: " << found.problem << '\n';
    return 1;
  }
  const std::string& folder = found.folder;
  // The toolkit sees its own options only: the files are the program's.
  std::vector<char*> toolkit{program};
  for (const std::string& option : line.toolkit) toolkit.push_back(const_cast<char*>(option.c_str()));
  toolkit.push_back(nullptr);
  int count = static_cast<int>(toolkit.size()) - 1;
  QApplication app(count, toolkit.data());
  // Docks and task bars find the desktop entry by this name (the window's class matches its
  // StartupWMClass).
  QGuiApplication::setDesktopFileName(QStringLiteral(RASTELLE_APP_ID));
  // Fusion draws the window alike on every desktop, unless the user asks for another style.
  if (!GivesToolkitOption(line, "-style")) QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

  QtUi ui;
  QtSettingsStore store;
  PosixFiles files;
  PosixShell shell(folder + "/rastelle-cmd");
  KeeperHints hints;
  QtEnvironment env(folder, &shell);
  Form1* loaded = nullptr;
  EndOnSignals([&] { loaded ? loaded->form.unload() : env.endProgram(); });  // as closing the window
  FilePictures pictures;
  Components components;
  const RendererSetup renderer = RendererFor(folder, ui);
  AddBuiltInComponents(components, files, renderer);
  RendererDocuments documents(renderer);
  QtPreviewDrawings drawings(PreviewSetup{RendererPool::Shared(renderer.program), folder + "/ps/gswin32c",
                                       [&env] { return DrawingFolder(env); }});
  Context ctx(Services{ui, store, files, env, pictures, shell, components, &hints, &documents, &drawings});
  try {
    env.tempFolder();  // made now, taking along the folders of instances that were killed
  } catch (const Failure&) {
    // reported by the run that needs it
  }

  Form1 form(ctx);
  loaded = &form;
  form.Form_Load();  // its reports appear before the window
  form.TellOutputSettingProblems();

  QtView view(form.allControls(), &form.screen);
  ui.setOwner(view.window());
  view.setFailureHandler([&ctx](const Control& control) {
    ShowErrorReport(ctx, CurrentFailure(), "Rastelle2021/08/31.Form1." + control.name(), 0);
  });
  view.show();
  form.OpenFiles(line.inputs);
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  // A write past a file-size limit (ulimit -f) then fails, and is reported, instead of
  // ending the program with its work left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const CommandLine line = ParseCommandLine({argv + 1, argv + argc});
  if (line.mode != CommandLine::Mode::Window) return RunWithoutWindow(argc, argv, line);
  return Window(argv[0], line);
}
