// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's own files are: the helpers it starts, ps/, bw/, Samples/. Never looked
// up by a bare name: one that the current folder or PATH resolves runs whatever someone left
// there (a file planted in the folder the program is started from).

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rastelle {

// The folder of the running program's file, links followed, as the kernel tells it; none
// where /proc cannot be read (some containers and chroots).
std::optional<std::string> RunningProgramFolder();

// The folders the build installs the program into: `cmake --install`'s prefix and the
// package's, fixed when the program is built.
std::vector<std::string> InstalledProgramFolders();

struct ProgramPlaces {
  // The running program's folder: a copy in a build folder finds the helpers built beside it.
  std::function<std::optional<std::string>()> running = RunningProgramFolder;
  // Where the running program's folder cannot be told: the first of these that holds `holding`
  // as an executable file.
  std::vector<std::string> installed = InstalledProgramFolders();
  std::string holding = "rastelle-studio";
};

struct ProgramFolderLookup {
  std::string folder;   // absolute; empty when none can be had
  std::string problem;  // why not, for a message
};

ProgramFolderLookup FindProgramFolder(const ProgramPlaces& places = {});

// Replaces the running program with the program file `name` of its folder, with these
// arguments; returns only when it cannot, saying why.
std::string BecomeProgram(const std::string& name, char** argv, const ProgramPlaces& places = {});

}  // namespace rastelle
