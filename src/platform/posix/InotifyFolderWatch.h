// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder tree watched with the kernel's inotify: one watch per folder, added as folders
// are made or moved in and dropped as they go.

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
  bool beingWritten(const std::string& path) override;
  std::optional<FileVersion> version(const std::string& path) override;

 private:
  using FolderKey = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
  // Watches `folder` and the folders below it not yet met on this walk; raises why the
  // watched folder itself cannot be watched.
  void AddTree(const std::string& folder, std::set<FolderKey>& met);
  void AddTree(const std::string& folder);
  // Drops the watches of `folder` and the folders below it (moved away).
  void DropTree(const std::string& folder);
  // What one event tells, added to `changes`.
  void Take(const ::inotify_event& event, std::vector<Change>& changes);

  Fd fd_;
  std::string root_;
  int rootWatch_ = -1;
  bool overflowed_ = false;
  std::map<int, std::string> folders_;  // each watch's folder
};

}  // namespace rastelle
