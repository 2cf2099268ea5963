// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/SystemErrors.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "base/Errors.h"
#include "platform/posix/PathParts.h"

namespace rastelle {

namespace {
// A missing file in an existing folder is "File not found"; a missing folder on the way
// is "Path not found", as the runtime tells the two apart.
bool ParentExists(const std::string& path) {
  struct stat st {};
  return ::stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string AbsoluteFolderOf(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(FolderOf(path), ec);
  std::string text = ec ? FolderOf(path) : folder.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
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
    // Which folder ran out of room is what the user needs to know: the work folder, the
    // output folder and the source's may each be on a disk of its own.
    case ENOSPC:
      return MakeFailure(Err::DiskFull, std::string(ErrorText(static_cast<long>(Err::DiskFull))) +
                                            ": no room left in " + AbsoluteFolderOf(path));
    case EDQUOT:
      return MakeFailure(Err::DiskFull, std::string(ErrorText(static_cast<long>(Err::DiskFull))) +
                                            ": the disk quota for " + AbsoluteFolderOf(path) + " is used up");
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
