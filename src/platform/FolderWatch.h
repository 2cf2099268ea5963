// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the system tells of a folder tree as files come into it: a file closed after it was
// written, or moved in whole; a folder made or moved in. Told by the kernel, never found by
// looking again and again. The tree may be writable by others: no link is followed, and a
// file is read only through the descriptor that was checked to be a regular file of the tree.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rastelle {

// A file as it is now: another version after it was written again or replaced.
struct FileVersion {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t changedNs = 0, modifiedNs = 0;
  bool operator==(const FileVersion&) const = default;
};

// What an entry of the tree is, seen without following a link.
enum class EntryKind { Missing, Regular, Folder, Link, LinkToFolder, Pipe, Device, Socket, Elsewhere };

// Whether some program still writes a file: told by the system where it can (a read lease,
// which it grants only to the file's owner), else not known.
enum class Writing { No, Yes, Unknown };

class FolderWatch {
 public:
  struct Change {
    enum class Kind {
      Written,     // `path`, no folder, was closed after writing, moved in or made
      Found,       // `path`, no folder, was met in a folder as the watch began to watch it:
                   // it may still be being written
      FolderMade,  // `path`, a folder, was made, moved in or became readable: it is watched
                   // now, and what it holds is told as Found
      Unreadable,  // `path`, a folder of the tree, cannot be read (`why`); told again as
                   // FolderMade once it can
      Overflowed,  // changes were lost (too many at once): the tree was walked again and
                   // every file of it is told as Found
      Gone,        // the watched folder itself was removed or moved away
    };
    Kind kind;
    std::string path;
    std::string why = {};
  };

  // A file read through the descriptor checked: what the entry was, and when it was a regular
  // file of the tree, the version copied and the last bytes copied (up to 1 KiB).
  struct Taken {
    EntryKind kind = EntryKind::Missing;
    std::optional<FileVersion> version;  // none when it changed while it was copied
    std::string tail;
    std::string error;  // why it could not be read or copied; empty when it was
  };

  virtual ~FolderWatch() = default;
  // Watches `folder` and every folder below it, those made later too, on the folder's file
  // system; a link to a folder is never followed. What the tree holds now is told by next()
  // as Found and Unreadable. Raises a Failure when the folder itself cannot be watched.
  virtual void watch(const std::string& folder) = 0;
  // The changes told since the last call, waiting up to `wait` for the first one; none when
  // nothing came (a signal also ends the wait early).
  virtual std::vector<Change> next(std::chrono::milliseconds wait) = 0;
  // Whether some program holds the file open for writing, so that its close is still to be
  // told.
  virtual Writing beingWritten(const std::string& path) = 0;
  // What `path` is, no link followed on the way from the watched folder.
  virtual EntryKind kind(const std::string& path) = 0;
  // The file's version; none when it is missing or no regular file (links not followed).
  virtual std::optional<FileVersion> version(const std::string& path) = 0;
  // Opens `path` with no link followed on the way from the watched folder and without waiting
  // on a pipe, and when it is a regular file of the watched file system, copies what that
  // descriptor reads into `copy` (a new file).
  virtual Taken take(const std::string& path, const std::string& copy) = 0;
};

}  // namespace rastelle
