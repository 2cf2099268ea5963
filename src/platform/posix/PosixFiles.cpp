#include "platform/posix/PosixFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/Errors.h"
#include "platform/Wildcard.h"
#include "platform/posix/SystemErrors.h"

namespace rastelle {

namespace {

std::string NameOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct stat StatOrRaise(const std::string& path) {
  struct stat st {};
  if (path.empty()) Raise(Err::FileNotFound);
  if (::stat(path.c_str(), &st) != 0) throw FailureFromErrno(errno, path);
  return st;
}

}  // namespace

int PosixFiles::attributes(const std::string& path) {
  if (path.empty()) Raise(Err::FileNotFound);
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) throw FailureFromErrno(errno, path);
  int bits = 0;
  struct stat st {};
  bool resolves = ::stat(path.c_str(), &st) == 0;
  if (S_ISLNK(link.st_mode)) bits |= attr::kReparsePoint;
  if (resolves && S_ISDIR(st.st_mode))
    bits |= attr::kDirectory;
  else
    bits |= attr::kArchive;
  if (::access(path.c_str(), W_OK) != 0) bits |= attr::kReadOnly;
  std::string name = NameOf(path);
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") bits |= attr::kHidden;
  return bits;
}

std::int64_t PosixFiles::modificationTime(const std::string& path) {
  return static_cast<std::int64_t>(StatOrRaise(path).st_mtime);
}

std::string PosixFiles::dirLookup(const std::string& pattern, bool includeFolders) {
  auto slash = pattern.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
  std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (namePattern.empty()) return {};
  auto accepts = [&](const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return includeFolders || !S_ISDIR(st.st_mode);
  };
  if (!HasWildcards(namePattern)) return accepts(pattern) ? namePattern : std::string{};

  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return {};
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (MatchesPattern(name, namePattern) && accepts(folder + "/" + name)) return name;
  }
  return {};
}

}  // namespace rastelle
