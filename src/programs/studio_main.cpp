// SPDX-License-Identifier: GPL-3.0-or-later
// The program a user starts. From a terminal it shows its usage or its version, or converts
// without a window, loading Qt's core only: a script that converts one file at a time does
// not wait each time for the window's libraries to load. For the window it becomes the
// window's program, rastelle-studio-window beside it, with the same command line.

#include <csignal>
#include <iostream>
#include <string>

#include "app/CommandLine.h"
#include "programs/WithoutWindow.h"
#include "sys/ProgramFolder.h"

namespace {

using namespace rastelle;

// Only returns when the window's program cannot be started.
int BecomeTheWindow(char** argv) {
  // The first argument stays: the window's class and name come from it.
  const std::string why = BecomeProgram("rastelle-studio-window", argv);
  std::cerr << "rastelle-studio: cannot start the window: " << why << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past a file-size limit (ulimit -f) then fails, and is reported, instead of
  // ending the program with its work left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const CommandLine line = ParseCommandLine({argv + 1, argv + argc});
  if (line.mode == CommandLine::Mode::Window) return BecomeTheWindow(argv);
  return RunWithoutWindow(argc, argv, line);
}
