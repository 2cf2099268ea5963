// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Write-then-rename: files written where no reader sees them, and put in place only when
// whole: no reader ever sees half a file, and one left unfinished goes. Two ways:
// - PendingFile: a stream under a hidden name beside its destination, renamed over it when
//   committed (the page helpers' JPEG files, a copied file);
// - HiddenFile: written at any offset, unnamed where the file system allows it, and then
//   parked (ParkedFile) until its turn to be moved into place (the bitmaps decoded ahead).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "sys/Io.h"

namespace rastelle {

// A file written under a hidden name beside its destination and renamed into place when
// whole.
class PendingFile {
 public:
  // Makes "<destination's folder>/<hiddenPrefix>XXXXXX". `error()` tells when it cannot.
  PendingFile(const std::string& destination, const std::string& hiddenPrefix);
  ~PendingFile();  // an uncommitted file is removed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  int fd() const { return fd_.get(); }
  // The errno of the first failure; 0 while all is well.
  int error() const { return error_; }
  // Writes the bytes at the end of what was written; a failure is kept, and later writes
  // are skipped.
  void write(const void* data, std::size_t size);
  // Takes the failure of a writer of its own (for example a library writing to fd()).
  void fail(int error);
  // Gives the file its rights, closes it and renames it over the destination; 0, or the
  // errno of the first failure (then the file is gone).
  int commit(mode_t mode = 0644);

 private:
  std::string destination_;
  std::string hidden_;
  Fd fd_;
  int error_ = 0;
};

// A finished file waiting to be moved into place: unnamed where the file system allows
// it (held open), else under a hidden name. Gone when the last holder lets go of it unmoved.
class ParkedFile {
 public:
  explicit ParkedFile(std::string path) : path_(std::move(path)) {}
  ParkedFile(int fd, std::string folder) : folder_(std::move(folder)), fd_(fd) {}
  ~ParkedFile();
  ParkedFile(const ParkedFile&) = delete;
  ParkedFile& operator=(const ParkedFile&) = delete;
  // Puts the file at `path`, replacing what is there; false (errno set) when it cannot.
  bool moveTo(const std::string& path);

 private:
  std::mutex mutex_;
  std::string path_;    // a named file
  std::string folder_;  // where an unnamed file lives
  int fd_ = -1;         // an unnamed file
  bool moved_ = false;
};

// Removes every hidden file not yet in place: for a program ending in the middle of
// a run, whose objects are never destroyed.
void RemoveUnfinishedFiles();

// A file in the making, where no reader sees half of it. Where the file system can, the
// file has no name at all until it is finished and moved into place, so a program killed
// meanwhile leaves nothing behind; elsewhere it has a hidden name in its folder. The first
// failure is kept (as an errno) and ends the writing; a file that is not finished goes.
class HiddenFile {
 public:
  // `size` is what the file will hold, reserved at once where the file system can.
  HiddenFile(const std::string& folder, std::size_t size);
  ~HiddenFile() { Abandon(); }
  HiddenFile(const HiddenFile&) = delete;
  HiddenFile& operator=(const HiddenFile&) = delete;

  int error() const { return error_; }
  // For reading back what was written; -1 once the file failed.
  int fd() const { return fd_; }
  void write(const std::uint8_t* bytes, std::size_t size, std::size_t offset);
  // The finished file, waiting to be moved into place; none after a failure.
  std::shared_ptr<ParkedFile> finish();

 private:
  void Fail(int error);
  void Abandon();

  std::string folder_;
  std::string path_;  // empty for an unnamed file
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace rastelle
