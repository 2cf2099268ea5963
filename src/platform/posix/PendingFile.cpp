// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/PendingFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/posix/PathParts.h"

namespace rastelle {

// For destination "/out/a.pdf" and prefix ".tmp-", the template is "/out/.tmp-XXXXXX".
PendingFile::PendingFile(const std::string& destination, const std::string& hiddenPrefix)
    : destination_(destination), hidden_(FolderOf(destination) + "/" + hiddenPrefix + "XXXXXX") {
  // mkostemp replaces the six X's inside hidden_ itself, so from here on hidden_ holds the name
  // actually made.
  fd_.reset(::mkostemp(hidden_.data(), O_CLOEXEC));
  // With no file, hidden_ is emptied so that nothing is unlinked later, and the kept error makes
  // write and commit do nothing but report it.
  if (!fd_) {
    error_ = errno;
    hidden_.clear();
  }
}

// Closed before the unlink; hidden_ is empty only after a commit that succeeded or a file that was
// never made.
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

// Rights, then close, then rename: a close that fails stops the rename, and after any failure
// hidden_ stays, so the destructor removes the file.
int PendingFile::commit(mode_t mode) {
  if (error_ == 0 && ::fchmod(fd_.get(), mode) != 0) error_ = errno;
  if (fd_ && ::close(fd_.release()) != 0 && error_ == 0) error_ = errno;
  if (error_ == 0 && ::rename(hidden_.c_str(), destination_.c_str()) != 0) error_ = errno;
  if (error_ == 0) hidden_.clear();  // in place: nothing left to remove
  return error_;
}

}  // namespace rastelle
