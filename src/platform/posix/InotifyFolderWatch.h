// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder tree watched with the kernel's inotify: one watch per folder, added as folders
// are made or moved in and dropped as they go. Every folder below the watched one is opened
// from its parent's descriptor with no link followed, so that a link put into the tree never
// leads the watch, or what it reads, out of it.

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/FolderWatch.h"
#include "sys/Io.h"

struct inotify_event;

namespace rastelle {

class InotifyFolderWatch : public FolderWatch {
 public:
  void watch(const std::string& folder) override;
  std::vector<Change> next(std::chrono::milliseconds wait) override;
  Writing beingWritten(const std::string& path) override;
  EntryKind kind(const std::string& path) override;
  std::optional<FileVersion> version(const std::string& path) override;
  Taken take(const std::string& path, const std::string& copy) override;

 private:
  using FolderKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
  // Watches `folder` (open as `fd`) and the folders below it not yet met on this walk, and
  // tells the files met as Found.
  void AddTree(const std::string& folder, Fd fd, std::set<FolderKey>& met);
  // Opens `path` below the watched folder as AddTree does and walks it; a folder that cannot
  // be read is told as Unreadable.
  void AddTree(const std::string& path);
  // Drops the watches of `folder` and the folders below it (moved away).
  void DropTree(const std::string& folder);
  // What one event tells, added to `pending_`.
  void Take(const ::inotify_event& event);
  // The folder holding `path`'s last part, opened from the watched folder with no link
  // followed, and that last part; no descriptor (errno set) when the way is no folder of the
  // tree.
  std::pair<Fd, std::string> OpenParent(const std::string& path) const;

  Fd fd_, rootFd_;
  std::string root_;
  std::uint64_t rootDevice_ = 0;
  int rootWatch_ = -1;
  bool overflowed_ = false;
  std::map<int, std::string> folders_;  // each watch's folder
  std::set<std::string> unreadable_;    // folders of the tree that could not be read
  std::vector<Change> pending_;         // told, not yet handed out
};

}  // namespace rastelle
