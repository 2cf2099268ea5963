// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/WorkFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/Errors.h"
#include "base/PathSeparator.h"
#include "sys/Io.h"
#include "sys/SystemErrors.h"

namespace rastelle {

namespace {

// Instance folders are made under the first name, locked, then renamed to the second: a
// folder under the second name is unlocked only when its program is gone.
constexpr const char* kMaking = "new-";
constexpr const char* kRunning = "run-";
// A folder still under its first name is left alone this long: its program may be just
// about to lock it.
constexpr std::chrono::seconds kMakingGrace{60};

std::string Uid() { return std::to_string(::geteuid()); }

// Page images of a long document take hundreds of megabytes: the folder lives on a disk,
// not in the small memory-backed runtime folder, whose size desktops keep to a tenth of
// the memory for every program together.
std::string SystemTemp() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir && *tmpdir == '/') return WithoutTrailingSeparators(tmpdir);
  struct stat st {};
  return ::stat("/var/tmp", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/var/tmp", W_OK | X_OK) == 0 ? "/var/tmp"
                                                                                                       : "/tmp";
}

bool IsOwnFolder(const char* path) {
  struct stat st {};
  return path && *path == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// A real folder (not a link) of this user that nobody else may enter.
bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool StartsWith(const char* name, const char* prefix) { return std::string_view(name).starts_with(prefix); }

bool OlderThan(int dirFd, const char* name, std::chrono::seconds age) {
  struct stat st {};
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const auto made = std::chrono::system_clock::from_time_t(st.st_mtime);
  return std::chrono::system_clock::now() - made > age;
}

// The lock is free only when the program that held it is gone; it is then held through `fd`.
bool OwnerGone(int folderFd) { return ::flock(folderFd, LOCK_EX | LOCK_NB) == 0; }

std::string MakeTempFolder(const std::string& pattern) {
  std::string path = pattern;
  if (!::mkdtemp(path.data())) throw FailureFromErrno(errno, pattern);
  return path;
}

void RemoveTree(const std::string& path) {
  // A converter's keeper may still be writing into it for a moment: try again before
  // leaving the rest to the next start.
  for (int tries = 0; tries < 5; ++tries) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!ec || ec == std::errc::no_such_file_or_directory) return;
    ::usleep(20'000);
  }
}

}  // namespace

std::string SharedWorkParent() {
  const std::string parent = SystemTemp() + "/rastelle-studio-" + Uid();
  ::mkdir(parent.c_str(), 0700);
  return IsPrivateFolder(parent) ? parent : std::string{};
}

void RemoveAbandonedWorkFolders(const std::string& parent) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(parent.c_str()), ::closedir);
  if (!dir) return;
  const int dirFd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    const char* name = entry->d_name;
    const bool abandonedCandidate =
        StartsWith(name, kRunning) || (StartsWith(name, kMaking) && OlderThan(dirFd, name, kMakingGrace));
    if (!abandonedCandidate) continue;
    const Fd folder(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder && OwnerGone(folder.get())) RemoveTree(parent + kSep + name);
  }
}

namespace {
// Where earlier versions kept their folders; those of copies that were killed still go.
void RemoveAbandonedRuntimeFolders() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!IsOwnFolder(runtime)) return;
  const std::string old = WithoutTrailingSeparators(runtime) + "/rastelle-studio";
  if (IsPrivateFolder(old)) {
    RemoveAbandonedWorkFolders(old);
    ::rmdir(old.c_str());  // only when empty
  }
}
}  // namespace

bool WorkFolderAbandoned(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  for (; folder.has_filename(); folder = folder.parent_path()) {
    if (!folder.filename().string().starts_with(kRunning)) continue;
    const Fd instance(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return instance && OwnerGone(instance.get());
  }
  return false;
}

WorkFolder::WorkFolder(const std::string& parent) {
  std::string folder = parent.empty() ? SharedWorkParent() : parent;
  if (folder.empty()) {
    // Someone else holds the usual place: work in a fresh private folder instead.
    ownParent_ = MakeTempFolder(SystemTemp() + "/rastelle-studio-" + Uid() + "-XXXXXX");
    folder = ownParent_;
  } else {
    RemoveAbandonedWorkFolders(folder);
  }
  if (parent.empty()) RemoveAbandonedRuntimeFolders();
  const std::string making = MakeTempFolder(folder + kSep + kMaking + "XXXXXX");
  lockFd_ = ::open(making.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX) != 0) {
    const int error = errno;
    remove();
    ::rmdir(making.c_str());
    throw FailureFromErrno(error, making);
  }
  path_ = folder + kSep + kRunning + making.substr(making.size() - 6);
  if (::rename(making.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    path_ = making;
    remove();
    throw FailureFromErrno(error, making);
  }
}

WorkFolder::~WorkFolder() { remove(); }

void WorkFolder::remove() {
  if (!path_.empty()) RemoveTree(path_);
  path_.clear();
  if (!ownParent_.empty()) ::rmdir(ownParent_.c_str());
  ownParent_.clear();
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

}  // namespace rastelle
