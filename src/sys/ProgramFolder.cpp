// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/ProgramFolder.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sys/PathParts.h"

namespace rastelle {

namespace {

// True only for a regular file this process may execute; a folder or a missing path gives false.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Joins names as "a", "a or b", "a, b or c"; an empty list gives "no folder".
std::string Listed(const std::vector<std::string>& folders) {
  std::string text;
  for (std::size_t i = 0; i < folders.size(); ++i)
    text += (i == 0 ? "" : i + 1 == folders.size() ? " or " : ", ") + folders[i];
  return text.empty() ? "no folder" : text;
}

}  // namespace

std::optional<std::string> RunningProgramFolder() {
  char self[PATH_MAX];
  // One byte is kept free because readlink does not end its text with a zero; a failed read or a
  // relative answer gives nothing.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0 || self[0] != '/') return std::nullopt;
  return FolderOf(std::string(self, static_cast<std::size_t>(n)));
}

std::vector<std::string> InstalledProgramFolders() {
  // The two build-time folders, the second left out when it equals the first, so no folder is
  // tried twice.
  std::vector<std::string> folders{RASTELLE_INSTALLED_FOLDER};
  if (folders.front() != RASTELLE_PACKAGED_FOLDER) folders.emplace_back(RASTELLE_PACKAGED_FOLDER);
  return folders;
}

ProgramFolderLookup FindProgramFolder(const ProgramPlaces& places) {
  // The running program's folder is used whenever it can be told, without checking what it holds.
  if (const std::optional<std::string> running = places.running()) return {*running, {}};
  // A relative folder would be found through the current folder, as a bare name is.
  const auto holds = [&](const std::string& folder) {
    return folder.starts_with('/') && IsExecutableFile(folder + "/" + places.holding);
  };
  const auto installed = std::find_if(places.installed.begin(), places.installed.end(), holds);
  if (installed != places.installed.end()) return {*installed, {}};
  // The problem text names every folder that was tried, so the message shows where the program was
  // looked for.
  return {{},
          "the folder of the running program cannot be told (/proc/self/exe cannot be read), and " + places.holding +
              " is not installed in " + Listed(places.installed)};
}

std::string BecomeProgram(const std::string& name, char** argv, const ProgramPlaces& places) {
  const ProgramFolderLookup found = FindProgramFolder(places);
  if (found.folder.empty()) return found.problem;
  const std::string program = found.folder + "/" + name;
  ::execv(program.c_str(), argv);
  return program + ": " + std::strerror(errno);
}

}  // namespace rastelle
