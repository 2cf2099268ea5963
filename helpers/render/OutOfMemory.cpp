// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/OutOfMemory.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "protocol/RenderLimits.h"
#include "protocol/RenderProtocol.h"

namespace rastelle::render {

namespace {

// Set up before any handler can run: a handler only reads them.
int channel = -1;
std::string large;                 // the message, encoded
std::uint64_t halfLimitPages = 0;  // half the address space the renderer may take, in pages

// The process's address space in pages, the first number of /proc/self/statm; 0 when it
// cannot be read. Only calls a signal handler may make.
std::uint64_t AddressSpacePages() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  std::uint64_t pages = 0;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pages = pages * 10 + (text[i] - '0');
  return pages;
}

void BeforeDying(int signal) {
  if (AddressSpacePages() > halfLimitPages) {
    for (std::size_t at = 0; at < large.size();) {
      const ssize_t n = ::write(channel, large.data() + at, large.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
  }
  // The handler is gone now: the signal, raised again, ends the process once this returns.
  ::raise(signal);
}

}  // namespace

void SayOutOfMemoryOnAbort(int to) {
  channel = to;
  large = Encoded({kLarge});
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  halfLimitPages = OwnMemoryLimit() / 2 / static_cast<std::uint64_t>(pageSize > 0 ? pageSize : 4096);
  struct sigaction action {};
  action.sa_handler = BeforeDying;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGABRT, SIGSEGV, SIGBUS}) ::sigaction(signal, &action, nullptr);
}

}  // namespace rastelle::render
