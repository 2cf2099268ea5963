// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting a program directly (no shell ever reads its arguments) and waiting for it.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace rastelle {

struct SpawnRequest {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string directory;          // the working folder; empty: the current one
  bool newProcessGroup = false;   // the child leads a group that can be ended as a whole
  int stdinFd = -1;               // what the child reads; -1: nothing (/dev/null)
  int stdoutFd = -1;              // where the child's output goes; -1: ours
  int stderrFd = -1;              // where the child's error output goes; -1: ours
  unsigned long long memoryLimit = 0;  // the child's address space in bytes; 0: as ours
  int deathSignal = 9;                 // what the child gets when its starter dies (SIGKILL)
  std::vector<int> inherited{};            // close-on-exec here, kept by the child under their numbers
  std::vector<std::string> environment{};  // "NAME=value" for the child, over ours
};

// Starts the program; the child dies with the thread that started it. A child that stays in
// our process group ignores Ctrl-C (SIGINT). Returns its pid, or -errno when it could not be
// started (missing program, no rights, bad format).
pid_t Spawn(const SpawnRequest& request);

// Splits a command line at spaces and tabs; double quotes group words and are removed.
// Nothing else is special: no shell ever sees the words.
std::vector<std::string> SplitCommandLine(const std::string& line);

// Waits for the child and returns its exit code (128 + signal when a signal ended it).
int WaitForExit(pid_t pid);
// The same, but gives up at the deadline (the child still runs): nothing then.
std::optional<int> WaitForExitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline);

// The exit code in a wait status.
int ExitCodeOf(int status);

// What the program prints on its standard output when it ends with 0 within `limit` (its
// error output is dropped); nothing when it cannot start, fails or takes longer (it is then
// ended).
std::optional<std::string> OutputOf(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

}  // namespace rastelle
