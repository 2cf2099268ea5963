// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the system tells of a folder tree as files come into it: a file closed after it was
// written, or moved in whole; a folder made or moved in. Told by the kernel, never found by
// looking again and again.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rastelle {

// A file as it is now: another version after it was written again or replaced.
struct FileVersion {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileVersion&) const = default;
};

class FolderWatch {
 public:
  struct Change {
    enum class Kind {
      Written,     // `path`, a file, was closed after writing or moved in
      FolderMade,  // `path`, a folder, was made or moved in: its tree is watched from now on,
                   // but what it held before that is not told
      Overflowed,  // changes were lost (too many at once): every folder is watched, the tree
                   // must be looked through again
      Gone,        // the watched folder itself was removed or moved away
    };
    Kind kind;
    std::string path;
  };

  virtual ~FolderWatch() = default;
  // Watches `folder` and every folder below it, those made later too (links to folders are
  // followed, never in a circle). Raises a Failure when the folder cannot be watched.
  virtual void watch(const std::string& folder) = 0;
  // The changes told since the last call, waiting up to `wait` for the first one; none when
  // nothing came (a signal also ends the wait early).
  virtual std::vector<Change> next(std::chrono::milliseconds wait) = 0;
  // True when some program holds the file open for writing, so that its close is still to
  // be told; false when none does, or when the system cannot say.
  virtual bool beingWritten(const std::string& path) = 0;
  // The file's version; none when it is missing or no file.
  virtual std::optional<FileVersion> version(const std::string& path) = 0;
};

}  // namespace rastelle
