// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/InotifyFolderWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/Errors.h"
#include "sys/SystemErrors.h"

namespace rastelle {

namespace {

// What each folder's watch is told: files closed after writing and entries moved in or out,
// folders made, and the folder itself going away. A file removed while a program still
// holds it open tells nothing more.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

Failure WatchFailure(int error, const std::string& folder) {
  if (error == ENOSPC)
    return MakeFailure(Err::PathFileAccess, "the system watches no more folders for this user (see "
                                            "/proc/sys/fs/inotify/max_user_watches)");
  if (error == EMFILE)
    return MakeFailure(Err::PathFileAccess, "the system gives this user no more folder watches (see "
                                            "/proc/sys/fs/inotify/max_user_instances)");
  return FailureFromErrno(error, folder);
}

// 0 when `path` is a folder (links followed), else why not as an errno value.
int NoFolder(const std::string& path, struct stat& st) {
  if (::stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool IsBelow(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace

void InotifyFolderWatch::watch(const std::string& folder) {
  if (!fd_) {
    fd_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd_) throw WatchFailure(errno, folder);
  }
  root_ = folder;
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  rootWatch_ = -1;
  AddTree(root_);
}

void InotifyFolderWatch::AddTree(const std::string& folder) {
  std::set<FolderKey> met;
  AddTree(folder, met);
}

void InotifyFolderWatch::AddTree(const std::string& folder, std::set<FolderKey>& met) {
  const bool root = folder == root_;
  struct stat st {};
  if (const int error = NoFolder(folder, st); error != 0) {
    if (root) throw FailureFromErrno(error, folder);
    return;
  }
  if (!met.insert({st.st_dev, st.st_ino}).second) return;  // a link back up, or a second way to one folder
  const int watch = ::inotify_add_watch(fd_.get(), folder.c_str(), kFolderEvents);
  if (watch < 0) {
    if (root) throw WatchFailure(errno, folder);
    return;  // gone already, or not readable: nothing to convert from it
  }
  folders_[watch] = folder;
  if (root) rootWatch_ = watch;
  // Listed after the watch is set, so that a folder made meanwhile is either listed here or told.
  std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
  if (!entries) return;
  const std::string prefix = folder == "/" ? folder : folder + "/";
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    AddTree(prefix + name, met);
  }
}

void InotifyFolderWatch::DropTree(const std::string& folder) {
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (it->first != rootWatch_ && IsBelow(it->second, folder)) {
      ::inotify_rm_watch(fd_.get(), it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<FolderWatch::Change> InotifyFolderWatch::next(std::chrono::milliseconds wait) {
  std::vector<Change> changes;
  if (!fd_) return changes;
  pollfd ready{fd_.get(), POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return changes;  // nothing, or a signal
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
    if (n <= 0) break;  // all read (EAGAIN), or cut short by a signal: the rest comes next time
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      Take(*event, changes);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (overflowed_) {
    // Folders made while changes were lost have no watch yet: the whole tree is walked again.
    overflowed_ = false;
    AddTree(root_);
    changes.push_back({Change::Kind::Overflowed, root_});
  }
  return changes;
}

void InotifyFolderWatch::Take(const inotify_event& event, std::vector<Change>& changes) {
  if (event.mask & IN_Q_OVERFLOW) {
    overflowed_ = true;
    return;
  }
  const auto folder = folders_.find(event.wd);
  if (folder == folders_.end()) return;  // dropped already
  if (event.wd == rootWatch_ && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
    changes.push_back({Change::Kind::Gone, root_});
    return;
  }
  if (event.mask & IN_IGNORED) {  // the folder was removed
    folders_.erase(folder);
    return;
  }
  if (event.len == 0) return;  // about the folder itself
  const std::string path = (folder->second == "/" ? folder->second : folder->second + "/") + event.name;
  if (event.mask & IN_ISDIR) {
    if (event.mask & IN_MOVED_FROM) DropTree(path);
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
      AddTree(path);
      changes.push_back({Change::Kind::FolderMade, path});
    }
    return;
  }
  if (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) changes.push_back({Change::Kind::Written, path});
}

bool InotifyFolderWatch::beingWritten(const std::string& path) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file) return false;
  // A read lease is refused while any program holds the file open for writing. A writer that
  // opens it in the moment the lease is held would have it broken with a signal: one whose
  // default is to be ignored, so that nothing ends this program.
  ::fcntl(file.get(), F_SETSIG, SIGWINCH);
  if (::fcntl(file.get(), F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(file.get(), F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN;  // other refusals (not the owner, a file system without leases) say nothing
}

std::optional<FileVersion> InotifyFolderWatch::version(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileVersion{st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace rastelle
