// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The temporary folder of this running program: a folder of its own, so that two windows or
// a window and a command-line run never see each other's page images, and a folder no user
// file ever lives in, so that the run may delete every JPEG there.

#include <string>

namespace rastelle {

// Where this user's running instances keep their folders: ${TMPDIR:-/var/tmp}/rastelle-studio-<uid>
// (on a disk, where a long document's pages have room), made with mode 0700. Empty when that folder
// exists but is not a private folder of this user (not a link, this user's, nobody else's
// rights): then nothing there is followed, used or deleted.
std::string SharedWorkParent();

// Removes the instance folders under `parent` whose program no longer runs (killed, or
// ended by the system) with everything in them. Links are removed, never followed.
void RemoveAbandonedWorkFolders(const std::string& parent);

// Whether `path` is an instance folder, or lies in one, whose program no longer runs: what
// outlives the program (a converter's keeper) goes by the same rule as the clean-up above.
bool WorkFolderAbandoned(const std::string& path);

class WorkFolder {
 public:
  // Makes a fresh folder under `parent` (SharedWorkParent() when empty, or a private folder
  // of its own under the system's temporary folder when that is refused) and holds its
  // lock while the object lives. Raises when no folder can be made.
  explicit WorkFolder(const std::string& parent = {});
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::string& path() const { return path_; }
  // Removes the folder and everything in it now; for a program that ends without unwinding.
  void remove();

 private:
  std::string path_;
  std::string ownParent_;  // a private parent made for this instance alone, removed with it
  int lockFd_ = -1;
};

}  // namespace rastelle
