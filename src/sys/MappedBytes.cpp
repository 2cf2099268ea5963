// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/MappedBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/Errors.h"
#include "sys/Io.h"
#include "sys/SystemErrors.h"

namespace rastelle {

// mapped_ keeps the mapping's own length, because shrink lowers size_ but munmap needs the length
// that was mapped; a size of 0 maps nothing and leaves data_ null.
MappedBytes::MappedBytes(std::size_t size) : size_(size), mapped_(size) {
  if (size == 0) return;
  // Anonymous memory comes zero-filled; a failed mapping raises OutOfMemory instead of leaving an
  // empty object.
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) Raise(Err::OutOfMemory);
  data_ = static_cast<std::uint8_t*>(mapped);
}

MappedBytes::~MappedBytes() {
  if (data_) ::munmap(data_, mapped_);
}

MappedBytes& MappedBytes::operator=(MappedBytes&& other) noexcept {
  if (this != &other) {
    // The old mapping is released before this object takes over the other's, which is left empty
    // with null data.
    if (data_) ::munmap(data_, mapped_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

MappedBytes ReadWholeFile(const std::string& path) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw FailureFromErrno(errno, path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw FailureFromErrno(errno, path);
  // A folder can be opened read-only without error, so it is refused here as a path/file access
  // failure.
  if (S_ISDIR(st.st_mode)) Raise(Err::PathFileAccess);
  // Sized from st_size: a file that shrinks before the read ends the loop early at end of input,
  // and shrink keeps only the bytes read.
  MappedBytes bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ReadSome(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) throw FailureFromErrno(errno, path);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.shrink(done);
  return bytes;
}

}  // namespace rastelle
