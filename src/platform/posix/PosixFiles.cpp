// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/PosixFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/AsciiCase.h"
#include "base/Errors.h"
#include "base/PathSeparator.h"
#include "base/Wildcard.h"
#include "protocol/Passwords.h"
#include "sys/WriteThenRename.h"
#include "sys/Io.h"
#include "sys/PathParts.h"
#include "sys/SystemErrors.h"

namespace rastelle {

namespace {

// Must be called before anything else can change errno.
[[noreturn]] void RaiseErrno(const std::string& path) { throw FailureFromErrno(errno, path); }

// stat follows links; an empty path raises FileNotFound without calling stat.
struct stat StatOrRaise(const std::string& path) {
  struct stat st {};
  if (path.empty()) Raise(Err::FileNotFound);
  if (::stat(path.c_str(), &st) != 0) RaiseErrno(path);
  return st;
}

// Copies what is left of `in` into `out` inside the kernel (no trip through this process's
// memory; shared blocks where the file system can). False, with nothing copied, where the
// kernel cannot copy between these two files: then the caller copies through a buffer.
bool CopiedInKernel(int in, PendingFile& out) {
  // `started` turns true after the first chunk, or after a call cut short by a signal; only a
  // first call the kernel cannot serve lets the caller fall back.
  for (bool started = false;; started = true) {
    // Null offsets read and advance both descriptors' own file positions, up to 1 GiB per call.
    const ssize_t n = ::copy_file_range(in, nullptr, out.fd(), nullptr, std::size_t{1} << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP;
    if (!started && unsupported) return false;
    // The failure is kept in `out` and true is returned, so the caller copies nothing more and
    // commit reports it.
    out.fail(errno);
    return true;
  }
}

void WriteAllOrRaise(int fd, const char* data, std::size_t size, const std::string& path) {
  if (const int error = WriteAll(fd, data, size); error != 0) throw FailureFromErrno(error, path);
}

enum class EntryKind { File, Folder };

// The entries of a folder of one kind, in natural order. `missingIsEmpty`: a folder that
// does not exist gives no entries instead of failing.
std::vector<std::string> ListEntries(const std::string& folder, EntryKind kind, bool missingIsEmpty,
                                     const std::string& pattern) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    if (missingIsEmpty && (errno == ENOENT || errno == ENOTDIR)) return {};
    if (errno == ENOENT || errno == ENOTDIR) Raise(Err::PathNotFound);
    RaiseErrno(folder);
  }
  std::vector<std::string> names;
  const int dirFd = ::dirfd(dir.get());
  errno = 0;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // An empty pattern lets every name through.
    if (!pattern.empty() && !MatchesPattern(name, pattern)) continue;
    struct stat st {};
    // Flag 0 follows links: a link to a folder counts as a folder, while a broken link fails the
    // look and counts as a file.
    const bool looked = ::fstatat(dirFd, entry->d_name, &st, 0) == 0;
    // Names that can be read but not looked at (a folder without search permission): none
    // of its entries can be opened, so the folder cannot be read for what it holds.
    if (!looked && errno == EACCES) Raise(Err::PermissionDenied);
    const bool isFolder = looked && S_ISDIR(st.st_mode);
    if (isFolder == (kind == EntryKind::Folder)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

}  // namespace

// Runs of digits compare by value, and other characters compare case-folded as unsigned bytes. For
// "file9" and "file10", the runs "9" and "10" have 1 and 2 significant digits, so "file9" comes
// first.
bool NaturalLess(const std::string& a, const std::string& b) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;  // the value's significant digits
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj;
      int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c != 0) return c < 0;
      // Equal values such as "07" and "7" go on past their runs, and the tie is settled at the
      // end.
      i = ei;
      j = ej;
      continue;
    }
    char ca = FoldCase(a[i]), cb = FoldCase(b[j]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    ++i, ++j;
  }
  // When one side runs out, the one with less left comes first ("a" before "ab"). A full tie falls
  // back to plain byte order, so "a07" comes before "a7" and "File" before "file".
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  return a < b;
}

// stat follows links: a broken link or an empty path is Missing, and pipes, sockets and devices
// are Other.
FileKind PosixFiles::kind(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return FileKind::Missing;
  if (S_ISREG(st.st_mode)) return FileKind::Regular;
  return S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other;
}

int PosixFiles::attributes(const std::string& pathText) {
  if (pathText.empty()) Raise(Err::FileNotFound);
  // "folder/" names the folder itself, also when it is a link.
  const std::string path = WithoutTrailingSeparators(pathText);
  struct stat link {};
  // lstat looks at the entry itself, so a broken link still gets this far.
  if (::lstat(path.c_str(), &link) != 0) RaiseErrno(path);
  int bits = 0;
  struct stat st {};
  // A broken link does not resolve, so it is marked Archive rather than Directory.
  bool resolves = ::stat(path.c_str(), &st) == 0;
  if (S_ISLNK(link.st_mode)) bits |= attr::kReparsePoint;
  if (resolves && S_ISDIR(st.st_mode))
    bits |= attr::kDirectory;
  else
    bits |= attr::kArchive;
  // AT_EACCESS checks with the effective ids, so ReadOnly is set whenever this process cannot
  // write, whether because of the mode or because of a read-only mount.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) bits |= attr::kReadOnly;
  std::string name = NameOf(path);
  // Names starting with a dot are hidden, except "." and "..".
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") bits |= attr::kHidden;
  return bits;
}

std::int64_t PosixFiles::modificationTime(const std::string& path) {
  return static_cast<std::int64_t>(StatOrRaise(path).st_mtime);
}

// Follows links; a missing or unreadable path gives 0 instead of raising.
std::uint64_t PosixFiles::size(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::string PosixFiles::dirLookup(const std::string& pattern, bool includeFolders) {
  const std::string folder = FolderOf(pattern);
  const std::string namePattern = NameOf(pattern);
  if (namePattern.empty()) return {};
  // A name matches itself as a pattern: the entry of exactly that name comes first.
  if (struct stat st {}; ::stat(pattern.c_str(), &st) == 0 && (includeFolders || !S_ISDIR(st.st_mode)))
    return namePattern;
  if (!HasWildcards(namePattern)) return {};
  try {
    auto files = ListEntries(folder, EntryKind::File, true, namePattern);
    if (!files.empty()) return files.front();
    if (includeFolders) {
      auto folders = ListEntries(folder, EntryKind::Folder, true, namePattern);
      if (!folders.empty()) return folders.front();
    }
  } catch (const Failure&) {
  }
  return {};
}

// O_PATH needs no read permission and does no I/O, so a pipe or a device opens without blocking;
// links are followed, and anything but a folder counts.
bool PosixFiles::openExisting(const std::string& path) {
  if (path.empty()) return false;
  Fd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st {};
  return ::fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// An empty folder name means the current folder; a missing folder lists nothing.
std::vector<std::string> PosixFiles::listFiles(const std::string& folder, const std::string& pattern) {
  if (pattern.empty()) return {};
  return ListEntries(folder.empty() ? "." : folder, EntryKind::File, true, pattern);
}

// Unlike listFiles, a missing folder raises PathNotFound here.
std::vector<std::string> PosixFiles::listFolders(const std::string& folder) {
  return ListEntries(folder, EntryKind::Folder, false, "");
}

void PosixFiles::copyFile(const std::string& source, const std::string& destination) {
  // Not blocking: opening a pipe would wait for a writer that never comes.
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (in.get() < 0) RaiseErrno(source);
  struct stat from {};
  if (::fstat(in.get(), &from) != 0) RaiseErrno(source);
  if (S_ISDIR(from.st_mode)) Raise(Err::PathFileAccess);
  if (!S_ISREG(from.st_mode)) Raise(Err::PathFileAccess, NameOf(source) + ": not a regular file");
  ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
  struct stat to {};
  if (::stat(destination.c_str(), &to) == 0) {
    // Copying a file onto itself, under any name, is refused.
    if (to.st_dev == from.st_dev && to.st_ino == from.st_ino) Raise(Err::PermissionDenied);  // onto itself
    if (S_ISDIR(to.st_mode)) Raise(Err::PathFileAccess);
    // Checked here because the rename into place needs write rights only on the folder and would
    // otherwise replace a read-only destination.
    if (::faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0) Raise(Err::PermissionDenied);
  }
  // Written beside it and renamed into place: the destination never holds half a copy.
  PendingFile out(destination, ".rastelle-copy-");
  // When the hidden file could not be made, neither copy runs and commit returns that error; the
  // buffered loop runs only where the kernel copy is unsupported.
  if (out.error() != 0 || !CopiedInKernel(in.get(), out)) {
    std::vector<char> buffer(1 << 20);
    for (ssize_t n; out.error() == 0 && (n = ReadSome(in.get(), buffer.data(), buffer.size())) != 0;) {
      // Raising here leaves `out` uncommitted, so its destructor removes the hidden file.
      if (n < 0) RaiseErrno(source);
      out.write(buffer.data(), static_cast<std::size_t>(n));
    }
  }
  // fchmod gives the source's permission bits unaffected by the umask; the 0777 mask drops setuid,
  // setgid and sticky bits.
  if (const int error = out.commit(from.st_mode & 0777); error != 0) throw FailureFromErrno(error, destination);
}

// lstat refuses a link as not a regular file.
void PosixFiles::moveFile(const std::string& source, const std::string& destination) {
  struct stat from {};
  if (::lstat(source.c_str(), &from) != 0) RaiseErrno(source);
  if (!S_ISREG(from.st_mode)) Raise(Err::PathFileAccess, NameOf(source) + ": not a regular file");
  if (::rename(source.c_str(), destination.c_str()) == 0) return;
  // An ENOENT is reported against the source, and every other error against the destination.
  if (errno != EXDEV) RaiseErrno(errno == ENOENT ? source : destination);
  // Across file systems the source is removed only once the copy is in place; if that unlink
  // fails, both files remain and the error is raised.
  copyFile(source, destination);
  if (::unlink(source.c_str()) != 0) RaiseErrno(source);
}

void PosixFiles::deleteFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) RaiseErrno(path);
  // A folder is reported as FileNotFound.
  if (S_ISDIR(st.st_mode)) Raise(Err::FileNotFound);
  // A link is removed without checking its target. A regular file this process cannot write is
  // refused, although unlink itself needs rights only on the folder.
  if (!S_ISLNK(st.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) Raise(Err::PathFileAccess);  // read-only
  if (::unlink(path.c_str()) != 0) RaiseErrno(path);
}

void PosixFiles::removeFolder(const std::string& path) {
  if (::rmdir(path.c_str()) == 0) return;
  // Some systems report a folder that is not empty as EEXIST.
  if (errno == ENOTEMPTY || errno == EEXIST) Raise(Err::PathFileAccess);
  if (errno == ENOENT) Raise(Err::PathNotFound);
  RaiseErrno(path);
}

void PosixFiles::makeFolder(const std::string& path) {
  // The umask narrows 0777 as usual; a folder that already exists counts as made.
  if (::mkdir(path.c_str(), 0777) == 0) return;
  struct stat st {};
  if (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  // A missing parent is not made, and PathNotFound is raised.
  if (errno == ENOENT) Raise(Err::PathNotFound);
  RaiseErrno(path);
}

std::string PosixFiles::absolutePath(const std::string& path) {
  // The path is not normalized: for the current folder "/home/u", "x/../y" becomes
  // "/home/u/x/../y".
  if (!path.empty() && path.front() == '/') return path;
  std::unique_ptr<char, void (*)(void*)> here(::getcwd(nullptr, 0), std::free);
  if (!here) RaiseErrno(".");
  return WithoutTrailingSeparators(here.get()) + "/" + path;
}

std::string PosixFiles::canonicalPath(const std::string& path) {
  // realpath resolves links, "." and "..", and fails when the path does not exist.
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
  if (!resolved) RaiseErrno(path);
  return resolved.get();
}

std::optional<FileIdentity> PosixFiles::identity(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link and its target, or two hard links, give the same identity.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string PosixFiles::readFile(const std::string& path) { return readStart(path, std::string::npos); }

// Reads stop at `most` bytes or at the end of the file. With most = 10, the first read asks for
// min(65536, 10) = 10 bytes.
std::string PosixFiles::readStart(const std::string& path, std::size_t most) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) RaiseErrno(path);
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < most) {
    const ssize_t n = ReadSome(fd.get(), buffer, std::min(sizeof buffer, most - bytes.size()));
    if (n < 0) RaiseErrno(path);
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Read one byte at a time, so nothing past the first newline is taken from the file; the newline
// itself is kept, and at most `most` bytes are read.
std::string PosixFiles::readSecret(const std::string& path, std::size_t most) {
  KeepOutOfCoreDumps();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) RaiseErrno(path);
  std::string bytes;
  while (bytes.size() < most) {
    char c = 0;
    const ssize_t n = ReadSome(fd.get(), &c, 1);
    if (n < 0) RaiseErrno(path);
    if (n == 0) break;
    bytes += c;
    if (c == '\n') break;
  }
  return bytes;
}

namespace {
// Opens the file made when missing (`how`: emptied or added to) and writes the bytes.
void WriteOpened(const std::string& path, const std::string& bytes, int how) {
  // `how` is O_TRUNC or O_APPEND; the umask narrows 0666.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | how, 0666));
  if (fd.get() < 0) {
    if (errno == ENOENT) Raise(Err::PathNotFound);
    RaiseErrno(path);
  }
  WriteAllOrRaise(fd.get(), bytes.data(), bytes.size(), path);
  // close is checked, since some file systems report a failed write only when the file is closed.
  if (::close(fd.release()) != 0) RaiseErrno(path);
}
}  // namespace

void PosixFiles::writeFile(const std::string& path, const std::string& bytes) { WriteOpened(path, bytes, O_TRUNC); }

// With O_APPEND, each write goes at the current end, even while others write to the file.
void PosixFiles::appendFile(const std::string& path, const std::string& bytes) { WriteOpened(path, bytes, O_APPEND); }

}  // namespace rastelle
