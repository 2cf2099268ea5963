// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/WriteThenRename.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <set>

#include "sys/PathParts.h"

namespace rastelle {

PendingFile::PendingFile(const std::string& destination, const std::string& hiddenPrefix)
    : destination_(destination), hidden_(FolderOf(destination) + "/" + hiddenPrefix + "XXXXXX") {
  fd_.reset(::mkostemp(hidden_.data(), O_CLOEXEC));
  if (!fd_) {
    error_ = errno;
    hidden_.clear();
  }
}

PendingFile::~PendingFile() {
  fd_.reset();
  if (!hidden_.empty()) ::unlink(hidden_.c_str());
}

void PendingFile::write(const void* data, std::size_t size) {
  if (error_ == 0) error_ = WriteAll(fd_.get(), data, size);
}

void PendingFile::fail(int error) {
  if (error_ == 0) error_ = error;
}

int PendingFile::commit(mode_t mode) {
  if (error_ == 0 && ::fchmod(fd_.get(), mode) != 0) error_ = errno;
  if (fd_ && ::close(fd_.release()) != 0 && error_ == 0) error_ = errno;
  if (error_ == 0 && ::rename(hidden_.c_str(), destination_.c_str()) != 0) error_ = errno;
  if (error_ == 0) hidden_.clear();  // in place: nothing left to remove
  return error_;
}

namespace {

// Every named hidden bitmap file there is now, so that a program ending in the middle of a
// run can take them away with it.
class Unfinished {
 public:
  static void Add(const std::string& path) {
    std::lock_guard lock(mutex_);
    paths_.insert(path);
  }
  static void Unlink(const std::string& path) {
    ::unlink(path.c_str());
    Forget(path);
  }
  // Renames the hidden file to its own name; errno tells why not.
  static bool Rename(const std::string& path, const std::string& to) {
    if (::rename(path.c_str(), to.c_str()) != 0) return false;
    Forget(path);
    return true;
  }
  static void UnlinkAll() {
    std::lock_guard lock(mutex_);
    for (const std::string& path : paths_) ::unlink(path.c_str());
    paths_.clear();
  }

 private:
  static void Forget(const std::string& path) {
    std::lock_guard lock(mutex_);
    paths_.erase(path);
  }
  static inline std::mutex mutex_;
  static inline std::set<std::string> paths_;
};

constexpr const char* kHiddenName = "/.rastelle-bmp-";

// Gives an unnamed file a hidden name in `folder`; false (errno set) when it cannot.
bool LinkUnnamed(int fd, const std::string& folder, std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + kHiddenName + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // Linking by descriptor needs a privilege; through /proc any owner may do it.
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
        ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

HiddenFile::HiddenFile(const std::string& folder, std::size_t size) : folder_(folder) {
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    path_ = folder + kHiddenName + "XXXXXX";
    fd_ = ::mkstemp(path_.data());
    if (fd_ >= 0) Unfinished::Add(path_);
  }
  if (fd_ < 0) {
    error_ = errno;
    path_.clear();
    return;
  }
  // Reserving the whole file first spares the file system its piecemeal allocation:
  // several times faster for a 25 MB page. Where it is not supported the writes allocate.
  ::fallocate(fd_, 0, 0, static_cast<off_t>(size));
}

void HiddenFile::write(const std::uint8_t* bytes, std::size_t size, std::size_t offset) {
  if (fd_ < 0) return;
  if (const int error = WriteAll(fd_, bytes, size, static_cast<off_t>(offset)); error != 0) Fail(error);
}

std::shared_ptr<ParkedFile> HiddenFile::finish() {
  if (fd_ < 0) return nullptr;
  ::fchmod(fd_, 0644);
  if (!path_.empty()) {  // a named file is done with its descriptor
    if (::close(std::exchange(fd_, -1)) != 0) {
      error_ = errno;
      Unfinished::Unlink(path_);
      return nullptr;
    }
    return std::make_shared<ParkedFile>(std::exchange(path_, {}));
  }
  return std::make_shared<ParkedFile>(std::exchange(fd_, -1), folder_);
}

void HiddenFile::Fail(int error) {
  error_ = error;
  Abandon();
}

void HiddenFile::Abandon() {
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
  if (!path_.empty()) Unfinished::Unlink(path_);
}

void RemoveUnfinishedFiles() { Unfinished::UnlinkAll(); }

ParkedFile::~ParkedFile() {
  if (fd_ >= 0) ::close(fd_);  // an unnamed file goes with its last descriptor
  if (!moved_ && !path_.empty()) Unfinished::Unlink(path_);
}

bool ParkedFile::moveTo(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (moved_) return false;
  if (fd_ >= 0) {
    std::string named;
    if (!LinkUnnamed(fd_, folder_, named)) return false;
    Unfinished::Add(named);
    if (!Unfinished::Rename(named, path)) {
      const int error = errno;
      Unfinished::Unlink(named);
      errno = error;
      return false;
    }
    ::close(std::exchange(fd_, -1));
  } else if (!Unfinished::Rename(path_, path)) {
    return false;
  }
  moved_ = true;
  return true;
}

}  // namespace rastelle
