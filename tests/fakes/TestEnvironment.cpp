// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes/TestEnvironment.h"

#include <stdlib.h>

#include <fstream>

#include "fakes/OwnFolders.h"

namespace rastelle::test {

// Makes a uniquely named folder under the system temp folder and keeps its path; the destructor
// later removes the folder with all its contents.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rastelle-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in the buffer itself and creates the folder, returning
  // null on failure.
  char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("cannot make a temporary folder");
  path_ = made;
}

TempDir::~TempDir() { RemoveTree(path_); }

void TempDir::write(const std::string& name, const std::string& content) const {
  // A name may hold slashes, so its parent folders are made first: write("tree/sub/c.txt") creates
  // tree/sub.
  std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
  std::ofstream(file(name), std::ios::binary) << content;
}

}  // namespace rastelle::test
