/*
 * Picks the folder for temporary files. A non-empty TEMP is returned as is, without checks.
 * Otherwise a per-user folder is made under XDG_RUNTIME_DIR when that is an existing folder, or
 * under /tmp with the effective uid in its name. That folder is accepted only when it is a real
 * folder owned by this user with no group or other permission bits.
 */
#include "platform/posix/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Errors.h"
#include "platform/PathSeparator.h"
#include "platform/posix/SystemErrors.h"

namespace rastelle {

namespace {

bool IsUsableFolder(const char* path) {
  struct stat st {};
  return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string TempFolder() {
  if (const char* temp = std::getenv("TEMP"); temp && *temp) return WithoutTrailingSeparators(temp);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = IsUsableFolder(runtime) ? WithoutTrailingSeparators(runtime) + "/rastelle-studio"
                                                     : "/tmp/rastelle-studio-" + std::to_string(::geteuid());
  // EEXIST is accepted so an existing folder is reused; its checks follow.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw FailureFromErrno(errno, folder);
  struct stat st {};
  // lstat rather than stat, so a symbolic link at that name fails the S_ISDIR test instead of
  // being followed.
  if (::lstat(folder.c_str(), &st) != 0) throw FailureFromErrno(errno, folder);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    Raise(Err::TempFolderRefused, "The temporary folder " + folder + " is not a private folder of this user");
  return folder;
}

}  // namespace rastelle
