// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Choosing a folder, collecting a folder tree breadth-first, and adding the files of a tree.

#include <string>
#include <vector>

#include "input/FileList.h"
#include "support/Context.h"
#include "support/Messages.h"

namespace rastelle {

class Guard;

// The longest path the system takes (PATH_MAX); a folder path this long is not searched.
inline constexpr std::size_t kMaxPathLength = 4096;

// A folder the scan could not read, and why; its files and the folders below it are left out.
struct UnreadFolder {
  std::string path;  // without the trailing separator
  std::string why;
  bool operator==(const UnreadFolder&) const = default;
};

// Appends to `folders` (each ending in the separator) the folders below them that pass the
// scan's rules, level by level; with `recurse` all levels. Each folder is listed once, so a
// tree takes time in proportion to its folders, however deep. Folders that cannot be listed
// are taken out of `folders`; those that exist but cannot be read are added to `unread`.
// Every name the file system holds is searched; a link that leads back to a folder on its
// own way down is not.
void GetSubDirectories2016(Context& ctx, std::vector<std::string>& folders, bool recurse,
                           std::vector<UnreadFolder>* unread = nullptr);

// The note that names the folders a scan of the window could not read.
std::string UnreadFoldersNote(const std::vector<UnreadFolder>& unread);

// Appends to the list, folder by folder, the files matching the pattern, leaving out names
// that start with "~", files that do not open and files that are exactly hidden + archive.
// With a guard, each step is reported under its line; without one, failures travel on.
void AppendFolderFiles(Context& ctx, FileList& list, const std::vector<std::string>& folders,
                       const std::string& pattern, Guard* guard);

// True for a file of a folder that the scan adds: one that opens and is not exactly hidden +
// archive. Never fails.
bool ScanTakesFile(Context& ctx, const std::string& path);

// "Add All PDF File(s) In Folder".
class AddFolder {
 public:
  AddFolder(Context& ctx, Form& form, FileList& list) : ctx_(ctx), form_(form), list_(list) {}
  void AddFolderButton_Click();
  const std::string& lastFolder() const { return lastFolder_; }

 private:
  Context& ctx_;
  Form& form_;
  FileList& list_;
  std::string lastFolder_;
};

}  // namespace rastelle
