// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/SystemErrors.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/Errors.h"
#include "sys/PathParts.h"

namespace rastelle {

namespace {
// A missing file in an existing folder is "File not found"; a missing folder on the way
// is "Path not found", as the runtime tells the two apart.
bool ParentExists(const std::string& path) {
  struct stat st {};
  return ::stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

Failure FailureFromErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      return MakeFailure(ParentExists(path) ? Err::FileNotFound : Err::PathNotFound);
    case ENOTDIR:
      return MakeFailure(Err::PathNotFound);
    case EACCES:
    case EPERM:
      return MakeFailure(Err::PermissionDenied);
    case ENOSPC:
      return MakeFailure(Err::DiskFull, NoRoomLeftIn(FolderOf(path)));
    case EDQUOT:
      return MakeFailure(Err::DiskFull, QuotaUsedUpFor(FolderOf(path)));
    case EFBIG:
      return MakeFailure(Err::FileTooLarge);
    case ENOMEM:
      return MakeFailure(Err::OutOfMemory);
    case EIO:
      return MakeFailure(Err::DeviceIO);
    case EEXIST:
      return MakeFailure(Err::FileExists);
    default:
      return MakeFailure(Err::PathFileAccess);
  }
}

}  // namespace rastelle
