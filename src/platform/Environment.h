// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where things are on this machine, and the end of the program.

#include <optional>
#include <string>
#include <vector>

namespace rastelle {

// A library the program works with, and the version this system has of it.
struct LibraryVersion {
  std::string name;
  std::string version;  // empty: not found on this system
  bool operator==(const LibraryVersion&) const = default;
};

class Environment {
 public:
  virtual ~Environment() = default;
  // The path of a shell special folder (0 is the desktop), or nothing when it cannot be resolved.
  virtual std::optional<std::string> specialFolderPath(int folderNumber) = 0;
  // The folder that holds the running program, without a trailing separator.
  virtual std::string programFolder() = 0;
  // The temporary folder, without a trailing separator: a private folder of this running
  // program alone. Fails when no such folder can be made.
  virtual std::string tempFolder() = 0;
  // Ends the program at once: no further event runs, and processes it started are ended.
  virtual void endProgram() = 0;
  // The libraries that show the window and draw and write the pages, as they are found at
  // run time; none where nothing is known of them.
  virtual std::vector<LibraryVersion> libraryVersions() { return {}; }
};

}  // namespace rastelle
