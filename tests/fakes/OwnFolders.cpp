// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes/OwnFolders.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace rastelle::test {

namespace {

struct Place {
  const char* variable;
  const char* folder;
  fs::perms rights;
};
// Tests drop to another user and reach their folders under the temporary one: that user must
// be able to pass through it. Qt takes no runtime folder that others may enter.
constexpr fs::perms kPassable = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
constexpr Place kPlaces[] = {
    {"TMPDIR", "tmp", kPassable},
    {"HOME", "home", fs::perms::owner_all},
    {"XDG_RUNTIME_DIR", "runtime", fs::perms::owner_all},
    {"XDG_CONFIG_HOME", "config", fs::perms::owner_all},
    {"XDG_CACHE_HOME", "cache", fs::perms::owner_all},
    {"XDG_DATA_HOME", "data", fs::perms::owner_all},
    {"XDG_STATE_HOME", "state", fs::perms::owner_all},
};

}  // namespace

OwnFolders::OwnFolders() {
  std::string pattern =
      (fs::temp_directory_path() / ("rastelle-tests-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make the tests' own folder in " + pattern);
  root_ = pattern;
  fs::permissions(root_, kPassable);
  for (const Place& place : kPlaces) {
    const std::string folder = root_ + "/" + place.folder;
    fs::create_directory(folder);
    fs::permissions(folder, place.rights);
    ::setenv(place.variable, folder.c_str(), 1);
  }
}

OwnFolders::~OwnFolders() { RemoveTree(root_); }

void RemoveTree(const std::string& path) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Rights given to a link go to what it points at, which may be outside (a device, say).
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path, ec);
}

}  // namespace rastelle::test
