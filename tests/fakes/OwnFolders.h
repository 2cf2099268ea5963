// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test process writes only into folders of its own.

#include <string>

namespace rastelle::test {

// A fresh folder, ${TMPDIR:-/tmp}/rastelle-tests-<pid>-XXXXXX, that holds the temporary folder,
// the home folder and the desktop's runtime, settings, cache, data and state folders of this
// process and of every program it starts: what the program or a library writes without being
// told where lands in it. It goes, with all it holds, when this does. The process number in
// its name tells the suite's check a running test's folder from one left behind.
class OwnFolders {
 public:
  OwnFolders();
  ~OwnFolders();
  OwnFolders(const OwnFolders&) = delete;
  OwnFolders& operator=(const OwnFolders&) = delete;

 private:
  std::string root_;
};

// Removes a folder and all it holds, giving back first any rights a test took away.
void RemoveTree(const std::string& path);

}  // namespace rastelle::test
