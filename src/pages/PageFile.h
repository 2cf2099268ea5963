// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page file written by a library from front to back (a TIFF writer also goes back to read
// and patch what it wrote), where no reader sees it until it is whole: unnamed where the
// file system allows it, so that even a program killed meanwhile leaves nothing behind.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/WriteThenRename.h"

namespace rastelle {

class PageFile {
 public:
  // Raises 75 "Path/File access error" for a folder at `path`, and what keeps the file from
  // being made in its folder (76 "Path not found", 70 "Permission denied", ...).
  explicit PageFile(const std::string& path);
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // These never raise: the first failure is kept (as an errno) and later writes are skipped.
  void write(const void* bytes, std::size_t size);
  std::size_t read(void* bytes, std::size_t size);
  void seek(std::uint64_t offset) { Flush(), position_ = offset; }
  std::uint64_t position() const { return position_; }
  std::uint64_t size() const { return end_; }
  int error() const { return file_.error(); }

  // Moves the whole file over `path`. Raises the first failure met while writing or moving;
  // then nothing is left behind and the file at `path` is as it was.
  void commit();
  // Or keeps the whole file waiting to be moved into place; nothing after a failure.
  std::shared_ptr<ParkedFile> park();

 private:
  void Flush();

  std::string path_;
  HiddenFile file_;
  std::vector<std::uint8_t> pending_;  // bytes written at the position, not yet in the file
  std::uint64_t position_ = 0, end_ = 0;
};

}  // namespace rastelle
