// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading and writing descriptors: a call cut short by a signal is made again, a write goes
// on until every byte is taken, and a descriptor has one owner that closes it.

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace rastelle {

// Owns a descriptor and closes it; -1 for none.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// read(2), made again when a signal cut it short.
inline ssize_t ReadSome(int fd, void* data, std::size_t size) {
  ssize_t n;
  do n = ::read(fd, data, size);
  while (n < 0 && errno == EINTR);
  return n;
}

// Reads exactly `size` bytes; false at the end of the input or on an error.
inline bool ReadExactly(int fd, void* data, std::size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ReadSome(fd, at, size);
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes every byte, at `offset` when it is not negative; 0, or the errno of the first
// failure. A write that takes nothing and gives no reason is EIO, never a full disk. A
// socket whose reader is gone fails with EPIPE instead of ending the writer.
inline int WriteAll(int fd, const void* data, std::size_t size, off_t offset = -1) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n;
    if (offset >= 0) {
      n = ::pwrite(fd, at, size, offset);
    } else {
      n = ::send(fd, at, size, MSG_NOSIGNAL);
      if (n < 0 && errno == ENOTSOCK) n = ::write(fd, at, size);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    at += n;
    size -= static_cast<std::size_t>(n);
    if (offset >= 0) offset += n;
  }
  return 0;
}

}  // namespace rastelle
