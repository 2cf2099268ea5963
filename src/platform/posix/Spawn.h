#pragma once
// Starting a program directly (no shell ever reads its arguments) and waiting for it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace rastelle {

struct SpawnRequest {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string directory;          // the working folder; empty: the current one
  bool newProcessGroup = false;   // the child leads a group that can be ended as a whole
};

// Starts the program; the child dies with the thread that started it. Returns its pid,
// or -errno when it could not be started (missing program, no rights, bad format).
pid_t Spawn(const SpawnRequest& request);

// Splits a command line at spaces and tabs; double quotes group words and are removed.
// Nothing else is special: no shell ever sees the words.
std::vector<std::string> SplitCommandLine(const std::string& line);

// Waits for the child and returns its exit code (128 + signal when a signal ended it).
int WaitForExit(pid_t pid);

// The exit code in a wait status.
int ExitCodeOf(int status);

}  // namespace rastelle
