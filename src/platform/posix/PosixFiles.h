// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Files.h"

namespace rastelle {

// The POSIX implementation of Files. Every operation of the interface is overridden here, and each
// one names its file by a path string, so no handle is held between calls.
class PosixFiles : public Files {
 public:
  FileKind kind(const std::string& path) override;
  int attributes(const std::string& path) override;
  std::int64_t modificationTime(const std::string& path) override;
  std::uint64_t size(const std::string& path) override;
  std::string dirLookup(const std::string& pattern, bool includeFolders) override;
  bool openExisting(const std::string& path) override;
  // listFiles filters one folder by a pattern; listFolders takes no pattern.
  std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern) override;
  std::vector<std::string> listFolders(const std::string& folder) override;
  void copyFile(const std::string& source, const std::string& destination) override;
  void moveFile(const std::string& source, const std::string& destination) override;
  void deleteFile(const std::string& path) override;
  void removeFolder(const std::string& path) override;
  void makeFolder(const std::string& path) override;
  std::string absolutePath(const std::string& path) override;
  std::string canonicalPath(const std::string& path) override;
  // An empty optional is how this method reports that a path has no identity to give.
  std::optional<FileIdentity> identity(const std::string& path) override;
  std::string readFile(const std::string& path) override;
  // readStart and readSecret take a byte count, `most`, alongside the path; readFile takes only
  // the path.
  std::string readStart(const std::string& path, std::size_t most) override;
  std::string readSecret(const std::string& path, std::size_t most) override;
  // writeFile and appendFile return nothing, so a failure cannot come back as a return value.
  void writeFile(const std::string& path, const std::string& bytes) override;
  void appendFile(const std::string& path, const std::string& bytes) override;
};

// Names in natural order: digit runs by their value, letters without case, then bytes.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace rastelle
