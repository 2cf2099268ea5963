// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/Environment.h"
#include "sys/WorkFolder.h"

namespace rastelle {

class Shell;

// Qt's version and those of the libraries that draw and write pages, with the page renderer
// and the Ghostscript entry point in `programFolder` asked for theirs (poppler, Ghostscript).
std::vector<LibraryVersion> LibraryVersionsBeside(const std::string& programFolder);

class QtEnvironment : public Environment {
 public:
  // The program's files are in `programFolder`; processes the shell started end with the program.
  explicit QtEnvironment(std::string programFolder, Shell* shell = nullptr)
      : programFolder_(std::move(programFolder)), shell_(shell) {}
  std::optional<std::string> specialFolderPath(int folderNumber) override;
  std::string programFolder() override { return programFolder_; }
  // Made at the first call (the program's start), removed when the program ends.
  std::string tempFolder() override;
  void endProgram() override { endWith(0); }
  std::vector<LibraryVersion> libraryVersions() override { return LibraryVersionsBeside(programFolder()); }
  // Ends the program at once with this exit status, taking its work along.
  [[noreturn]] void endWith(int status);

 private:
  std::string programFolder_;
  Shell* shell_;
  std::unique_ptr<WorkFolder> work_;
};

}  // namespace rastelle
