// SPDX-License-Identifier: GPL-3.0-or-later
#include "programs/WithoutWindow.h"

#include <QCoreApplication>
#include <fcntl.h>
#include <unistd.h>

#include <iostream>

#include "app/ConvertCommand.h"
#include "base/TerminalText.h"
#include "platform/Components.h"
#include "platform/components/BuiltInComponents.h"
#include "platform/components/RendererDocuments.h"
#include "platform/console/ConsoleUi.h"
#include "platform/pictures/FilePictures.h"
#include "platform/posix/InotifyFolderWatch.h"
#include "platform/posix/KeeperHints.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/PosixShell.h"
#include "platform/posix/WorkerProcesses.h"
#include "platform/qt/QtEnvironment.h"
#include "platform/qt/QtSettingsStore.h"
#include "sys/ProgramFolder.h"

namespace rastelle {

namespace {

// No window, and no connection to a display: only Qt's core for the settings file and the
// program's folder.
int Convert(int argc, char** argv, const CommandLine& line) {
  // The helper folder is looked up before Qt starts, so a failed lookup leaves only the message
  // and the failure status, with nothing else made.
  const ProgramFolderLookup program = FindProgramFolder();
  if (program.folder.empty()) {
    std::cerr << "rastelle-studio: cannot find its helpers: " << program.problem << '\n';
    return kExitFailed;
  }
  const std::string& folder = program.folder;
  QCoreApplication app(argc, argv);
  QtSettingsStore settings;
  // The second argument is the negation of line.useSettings.
  ReadOnlySettings store(settings, !line.useSettings);
  PosixFiles files;
  PosixShell shell(folder + "/rastelle-cmd");
  KeeperHints hints;
  QtEnvironment env(folder, &shell);
  // On a stop signal, only a run that is not a worker prints "Stopped.". The exit status is
  // kExitBySignal plus the signal number, e.g. signal 2 gives kExitBySignal + 2.
  ConsoleUi ui(line.quiet, [&](int signal) {
    if (!line.worker) ui.line("Stopped.", true);
    env.endWith(kExitBySignal + signal);
  });
  // A worker's standard output is its run's alone; what its converters print goes with its errors.
  if (line.worker) {
    // The real standard output is first copied to the lowest free descriptor from 3 up, with
    // close-on-exec so converters do not inherit it, and only then is fd 1 pointed at standard
    // error. The other order would lose the original output.
    ui.setOutput(::fcntl(1, F_DUPFD_CLOEXEC, 3));
    ::dup2(2, 1);
  }
  // A worker leaves Ctrl-C to its run, which stops it.
  ConsoleUi::CatchStopSignals(!line.worker);
  // Workers are started from rastelle-studio in the program folder, the same program a user
  // starts.
  WorkerProcesses workers(folder + "/rastelle-studio");
  FilePictures pictures;
  Components components;
  // While the render helper is waited for, the console's doEvents keeps running.
  const RendererSetup renderer{folder + "/rastelle-render", [&ui] { ui.doEvents(); }};
  AddBuiltInComponents(components, files, renderer);
  RendererDocuments documents(renderer);
  Context ctx(Services{ui, store, files, env, pictures, shell, components, &hints, &documents});
  // tempFolder is called only so that the work folder exists. Failing to make it ends the run
  // before any conversion starts.
  try {
    env.tempFolder();
  } catch (const Failure& f) {
    ui.line("rastelle-studio: no work folder: " + f.description, true);
    return kExitFailed;
  }
  InotifyFolderWatch watch;
  return RunConvertCommand(ctx, ui, line, &workers, &watch);
}

}  // namespace

// Help and version go to standard output with status 0, and a command-line error goes to standard
// error with kExitUsage. Window mode is not run here and also gives kExitUsage; both mains send
// that mode elsewhere before calling this.
int RunWithoutWindow(int argc, char** argv, const CommandLine& line) {
  switch (line.mode) {
    case CommandLine::Mode::Help:
      std::cout << UsageText();
      return 0;
    case CommandLine::Mode::Version:
      std::cout << VersionText() << '\n';
      return 0;
    case CommandLine::Mode::Error:
      std::cerr << "rastelle-studio: " << ForTerminal(line.error)
                << "\nTry 'rastelle-studio --help' for more information.\n";
      return kExitUsage;
    case CommandLine::Mode::Convert:
      return Convert(argc, argv, line);
    case CommandLine::Mode::Window:
      break;
  }
  return kExitUsage;
}

}  // namespace rastelle
