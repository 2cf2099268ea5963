// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes/TestEnvironment.h"

#include <stdlib.h>

#include <fstream>

namespace rastelle::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rastelle-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("cannot make a temporary folder");
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back any rights a test took away, so the folder can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
  std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
  std::ofstream(file(name), std::ios::binary) << content;
}

}  // namespace rastelle::test
