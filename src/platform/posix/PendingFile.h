// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file written under a hidden name beside its destination and renamed into place when
// whole: no reader ever sees half a file, and one left unfinished goes.

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/posix/Io.h"

namespace rastelle {

class PendingFile {
 public:
  // Makes "<destination's folder>/<hiddenPrefix>XXXXXX". `error()` tells when it cannot.
  PendingFile(const std::string& destination, const std::string& hiddenPrefix);
  ~PendingFile();  // an uncommitted file is removed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  int fd() const { return fd_.get(); }
  // The errno of the first failure; 0 while all is well.
  int error() const { return error_; }
  // Writes the bytes at the end of what was written; a failure is kept, and later writes
  // are skipped.
  void write(const void* data, std::size_t size);
  // Takes the failure of a writer of its own (for example a library writing to fd()).
  void fail(int error);
  // Gives the file its rights, closes it and renames it over the destination; 0, or the
  // errno of the first failure (then the file is gone).
  int commit(mode_t mode = 0644);

 private:
  std::string destination_;
  std::string hidden_;
  Fd fd_;
  int error_ = 0;
};

}  // namespace rastelle
