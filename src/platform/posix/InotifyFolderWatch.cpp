// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/InotifyFolderWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/Errors.h"
#include "platform/posix/PosixFiles.h"
#include "sys/SystemErrors.h"

namespace rastelle {

namespace {

// What each folder's watch is told: files closed after writing, entries made (a link or a
// pipe is never written) or moved in or out, a folder's mode changed (one that could not be
// read may now be), and the folder itself going away. A file removed while a program still
// holds it open tells nothing more.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_ATTRIB |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

constexpr int kFolderOpen = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t kTail = 1024;

Failure WatchFailure(int error, const std::string& folder) {
  if (error == ENOSPC)
    return MakeFailure(Err::PathFileAccess, "the system watches no more folders for this user (see "
                                            "/proc/sys/fs/inotify/max_user_watches)");
  if (error == EMFILE)
    return MakeFailure(Err::PathFileAccess, "the system gives this user no more folder watches (see "
                                            "/proc/sys/fs/inotify/max_user_instances)");
  return FailureFromErrno(error, folder);
}

bool IsBelow(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? folder + name : folder + "/" + name;
}

FileVersion VersionOf(const struct stat& st) {
  auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return FileVersion{st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size), ns(st.st_ctim), ns(st.st_mtim)};
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::Regular;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Link;
  if (S_ISFIFO(mode)) return EntryKind::Pipe;
  if (S_ISSOCK(mode)) return EntryKind::Socket;
  return EntryKind::Device;
}

// The kind of `name` in `folder`, a link not followed; a link that leads to a folder is told
// apart, for it is a folder the watch leaves alone.
EntryKind EntryIn(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Missing;
  const EntryKind kind = KindOf(st.st_mode);
  if (kind == EntryKind::Link && ::fstatat(folder, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode))
    return EntryKind::LinkToFolder;
  return kind;
}

// Copies what `from` reads into the new file `to`; 0, or the errno of the failure. `tail`
// gets the last bytes copied.
int CopyInto(int from, const std::string& to, std::string& tail) {
  ::unlink(to.c_str());
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!out) return errno;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ReadSome(from, buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (n == 0) break;
    if (const int error = WriteAll(out.get(), buffer.data(), static_cast<std::size_t>(n)); error != 0) return error;
    tail.append(buffer.data(), static_cast<std::size_t>(n));
    if (tail.size() > kTail) tail.erase(0, tail.size() - kTail);
  }
  return ::close(out.release()) == 0 ? 0 : errno;
}

}  // namespace

void InotifyFolderWatch::watch(const std::string& folder) {
  if (!fd_) {
    fd_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd_) throw WatchFailure(errno, folder);
  }
  root_ = folder;
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  // The folder itself as the user named it, links and all: it is the user's choice.
  rootFd_.reset(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!rootFd_) throw FailureFromErrno(errno, root_);
  struct stat st {};
  if (::fstat(rootFd_.get(), &st) != 0) throw FailureFromErrno(errno, root_);
  rootDevice_ = st.st_dev;
  rootWatch_ = -1;
  unreadable_.clear();
  std::set<FolderKey> met;
  AddTree(root_, Fd(::openat(rootFd_.get(), ".", kFolderOpen)), met);
  if (rootWatch_ < 0) throw FailureFromErrno(ENOTDIR, root_);
}

std::pair<Fd, std::string> InotifyFolderWatch::OpenParent(const std::string& path) const {
  if (!rootFd_ || !IsBelow(path, root_) || path == root_) {
    errno = ENOENT;
    return {Fd(), std::string()};
  }
  std::string rest = path.substr(root_ == "/" ? 1 : root_.size() + 1);
  Fd folder(::fcntl(rootFd_.get(), F_DUPFD_CLOEXEC, 0));
  for (std::size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1)) {
    const std::string part = rest.substr(0, slash);
    if (part.empty()) continue;
    Fd inner(::openat(folder.get(), part.c_str(), kFolderOpen));
    struct stat st {};
    if (!inner || ::fstat(inner.get(), &st) != 0) return {Fd(), std::string()};
    if (st.st_dev != rootDevice_) {
      errno = EXDEV;
      return {Fd(), std::string()};
    }
    folder = std::move(inner);
  }
  return {std::move(folder), rest};
}

void InotifyFolderWatch::AddTree(const std::string& path) {
  auto [parent, name] = OpenParent(path);
  if (!parent) return;  // gone, or no longer on a way of folders inside the tree
  Fd folder(::openat(parent.get(), name.c_str(), kFolderOpen));
  if (!folder) {
    if (errno == EACCES || errno == EPERM) {
      unreadable_.insert(path);
      pending_.push_back({Change::Kind::Unreadable, path, FailureFromErrno(errno, path).description});
    }
    return;  // a link, or gone already
  }
  std::set<FolderKey> met;
  AddTree(path, std::move(folder), met);
}

void InotifyFolderWatch::AddTree(const std::string& folder, Fd fd, std::set<FolderKey>& met) {
  const bool root = folder == root_;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (st.st_dev != rootDevice_) return;  // another file system mounted inside: not the tree's
  if (!met.insert({st.st_dev, st.st_ino}).second) return;
  // Through the descriptor, so that the folder watched is the one opened, whatever its name
  // leads to meanwhile; by name, refusing a link, where there is no /proc.
  int watch = ::inotify_add_watch(fd_.get(), ("/proc/self/fd/" + std::to_string(fd.get())).c_str(), kFolderEvents);
  if (watch < 0 && errno == ENOENT)
    watch = ::inotify_add_watch(fd_.get(), folder.c_str(), kFolderEvents | IN_DONT_FOLLOW);
  if (watch < 0) {
    if (root) throw WatchFailure(errno, folder);
    if (errno == EACCES || errno == EPERM) {
      unreadable_.insert(folder);
      pending_.push_back({Change::Kind::Unreadable, folder, FailureFromErrno(errno, folder).description});
    }
    return;
  }
  folders_[watch] = folder;
  unreadable_.erase(folder);
  if (root) rootWatch_ = watch;
  // Listed after the watch is set, so that whatever comes meanwhile is either listed here or told.
  std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0)), ::closedir);
  if (!entries) {
    unreadable_.insert(folder);
    pending_.push_back({Change::Kind::Unreadable, folder, FailureFromErrno(errno, folder).description});
    return;
  }
  ::rewinddir(entries.get());  // the descriptor's place is shared with the one duplicated
  std::vector<std::string> files, folders;
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const bool isFolder = entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && EntryIn(fd.get(), name) == EntryKind::Folder);
    (isFolder ? folders : files).push_back(name);
  }
  entries.reset();
  std::sort(files.begin(), files.end(), NaturalLess);
  std::sort(folders.begin(), folders.end(), NaturalLess);
  for (const std::string& name : files) pending_.push_back({Change::Kind::Found, Joined(folder, name)});
  for (const std::string& name : folders) {
    const std::string path = Joined(folder, name);
    Fd inner(::openat(fd.get(), name.c_str(), kFolderOpen));
    if (inner) {
      AddTree(path, std::move(inner), met);
    } else if (errno == EACCES || errno == EPERM || errno == EMFILE) {
      unreadable_.insert(path);
      pending_.push_back({Change::Kind::Unreadable, path, FailureFromErrno(errno, path).description});
    }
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
  std::erase_if(unreadable_, [&](const std::string& path) { return IsBelow(path, folder); });
}

std::vector<FolderWatch::Change> InotifyFolderWatch::next(std::chrono::milliseconds wait) {
  if (!fd_) return std::exchange(pending_, {});
  pollfd ready{fd_.get(), POLLIN, 0};
  const int waited = static_cast<int>(pending_.empty() ? wait.count() : 0);
  if (::poll(&ready, 1, waited) > 0) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
      if (n <= 0) break;  // all read (EAGAIN), or cut short by a signal: the rest comes next time
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        Take(*event);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  if (overflowed_) {
    // Folders made while changes were lost have no watch yet: the whole tree is walked again.
    overflowed_ = false;
    std::set<FolderKey> met;
    AddTree(root_, Fd(::openat(rootFd_.get(), ".", kFolderOpen)), met);  // a listing of its own
    pending_.push_back({Change::Kind::Overflowed, root_});
  }
  return std::exchange(pending_, {});
}

void InotifyFolderWatch::Take(const inotify_event& event) {
  if (event.mask & IN_Q_OVERFLOW) {
    overflowed_ = true;
    return;
  }
  const auto folder = folders_.find(event.wd);
  if (folder == folders_.end()) return;  // dropped already
  if (event.wd == rootWatch_ && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
    pending_.push_back({Change::Kind::Gone, root_});
    return;
  }
  if (event.mask & IN_IGNORED) {  // the folder was removed
    folders_.erase(folder);
    return;
  }
  if (event.len == 0) return;  // about the folder itself
  const std::string path = Joined(folder->second, event.name);
  if (event.mask & IN_ISDIR) {
    if (event.mask & IN_MOVED_FROM) DropTree(path);
    const bool nowReadable = (event.mask & IN_ATTRIB) && unreadable_.contains(path);
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) || nowReadable) {
      unreadable_.erase(path);
      const std::size_t told = pending_.size();
      AddTree(path);
      const bool watched = std::any_of(folders_.begin(), folders_.end(), [&](const auto& f) { return f.second == path; });
      if (watched) pending_.insert(pending_.begin() + static_cast<std::ptrdiff_t>(told), {Change::Kind::FolderMade, path});
    }
    return;
  }
  if (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
    pending_.push_back({Change::Kind::Written, path});
  } else if (event.mask & IN_CREATE) {
    // A link, pipe or device made here is never written and closed: it is told as it comes.
    auto [parent, name] = OpenParent(path);
    const EntryKind kind = parent ? EntryIn(parent.get(), name) : EntryKind::Missing;
    if (kind != EntryKind::Regular && kind != EntryKind::Missing) pending_.push_back({Change::Kind::Written, path});
  }
}

Writing InotifyFolderWatch::beingWritten(const std::string& path) {
  auto [parent, name] = OpenParent(path);
  if (!parent) return Writing::No;
  Fd file(::openat(parent.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  struct stat st {};
  if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Writing::No;  // said when taken
  // A read lease is refused while any program holds the file open for writing. A writer that
  // opens it in the moment the lease is held would have it broken with a signal: one whose
  // default is to be ignored, so that nothing ends this program.
  ::fcntl(file.get(), F_SETSIG, SIGWINCH);
  if (::fcntl(file.get(), F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(file.get(), F_SETLEASE, F_UNLCK);
    return Writing::No;
  }
  // Refused to all but the file's owner, and on file systems without leases: nothing known.
  return errno == EAGAIN ? Writing::Yes : Writing::Unknown;
}

EntryKind InotifyFolderWatch::kind(const std::string& path) {
  auto [parent, name] = OpenParent(path);
  if (parent) return EntryIn(parent.get(), name);
  return errno == ELOOP || errno == ENOTDIR ? EntryKind::Link : errno == EXDEV ? EntryKind::Elsewhere : EntryKind::Missing;
}

std::optional<FileVersion> InotifyFolderWatch::version(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return VersionOf(st);
}

FolderWatch::Taken InotifyFolderWatch::take(const std::string& path, const std::string& copy) {
  Taken taken;
  auto [parent, name] = OpenParent(path);
  if (!parent) {
    // A folder on the way was replaced by a link, or by something else than a folder.
    if (errno == ELOOP || errno == ENOTDIR) taken.kind = EntryKind::Link;
    if (errno == EXDEV) taken.kind = EntryKind::Elsewhere;
    return taken;
  }
  // Looked at first, so that no pipe or device is ever opened; opened then with no link
  // followed, and the descriptor checked once more, since the entry may change in between.
  taken.kind = EntryIn(parent.get(), name);
  if (taken.kind != EntryKind::Regular) return taken;
  Fd file(::openat(parent.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  struct stat before {};
  if (!file) {
    taken.kind = errno == ELOOP ? EntryKind::Link : errno == ENOENT ? EntryKind::Missing : EntryKind::Regular;
    if (taken.kind == EntryKind::Regular) taken.error = FailureFromErrno(errno, path).description;
    return taken;
  }
  if (::fstat(file.get(), &before) != 0) {
    taken.error = FailureFromErrno(errno, path).description;
    return taken;
  }
  taken.kind = KindOf(before.st_mode);
  if (taken.kind != EntryKind::Regular) return taken;
  if (before.st_dev != rootDevice_) {
    taken.kind = EntryKind::Elsewhere;
    return taken;
  }
  ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  if (const int error = CopyInto(file.get(), copy, taken.tail); error != 0) {
    ::unlink(copy.c_str());
    taken.error = FailureFromErrno(error, path).description;
    return taken;
  }
  struct stat after {};
  if (::fstat(file.get(), &after) == 0 && VersionOf(after) == VersionOf(before)) taken.version = VersionOf(before);
  return taken;
}

}  // namespace rastelle
