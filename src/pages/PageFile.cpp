// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/PageFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/Errors.h"
#include "sys/PathParts.h"
#include "sys/SystemErrors.h"

namespace rastelle {

namespace {
// 1 << 18 is 262,144 bytes, gathered before one positioned write to the file.
constexpr std::size_t kPendingBytes = 1 << 18;  // libraries hand over a few kilobytes at a time

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

PageFile::PageFile(const std::string& path) : path_(path), file_(FolderOf(path), 0) {
  // A folder at the path is refused before the file's own error is looked at.
  if (IsFolder(path)) Raise(Err::PathFileAccess);
  if (file_.error() != 0) throw FailureFromErrno(file_.error(), path);
  pending_.reserve(kPendingBytes);
}

void PageFile::write(const void* bytes, std::size_t size) {
  // The pending bytes end at position_, so they are flushed before new ones would overflow the
  // buffer.
  if (pending_.size() + size > kPendingBytes) Flush();
  const auto* from = static_cast<const std::uint8_t*>(bytes);
  // After that flush, pending_ is empty, so a large block goes straight to the file at position_
  // without a copy.
  if (size >= kPendingBytes)
    file_.write(from, size, position_);
  else
    pending_.insert(pending_.end(), from, from + size);
  position_ += size;
  // end_ keeps the furthest byte reached: seeking back and rewriting never shrinks the size.
  end_ = std::max(end_, position_);
}

void PageFile::Flush() {
  if (pending_.empty()) return;
  // Example: at position 1000 with 200 bytes pending, they land at offset 800.
  file_.write(pending_.data(), pending_.size(), position_ - pending_.size());
  pending_.clear();
}

std::size_t PageFile::read(void* bytes, std::size_t size) {
  // Bytes still pending must reach the file first, or a read back would miss them.
  Flush();
  if (file_.fd() < 0) return 0;
  ssize_t got;
  // Interrupted reads are retried; an error or the end of the file both give 0.
  do got = ::pread(file_.fd(), bytes, size, static_cast<off_t>(position_));
  while (got < 0 && errno == EINTR);
  if (got <= 0) return 0;
  position_ += static_cast<std::uint64_t>(got);
  return static_cast<std::size_t>(got);
}

void PageFile::commit() {
  Flush();
  const std::shared_ptr<ParkedFile> finished = file_.finish();
  // finish gives null after any failure kept while writing, and that errno is raised.
  if (!finished) throw FailureFromErrno(file_.error(), path_);
  if (!finished->moveTo(path_)) throw FailureFromErrno(errno, path_);
}

std::shared_ptr<ParkedFile> PageFile::park() {
  Flush();
  return file_.finish();
}

}  // namespace rastelle
