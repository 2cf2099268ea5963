// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a PDF for the page counter that the Ghostscript entry point uses: a
// page count and page sizes, or a failure, never a crash.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Failure.h"
#include "pdf/PdfPages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("page-counter-input", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    try {
      const auto pdf = rastelle::PdfPages::Open("/proc/self/fd/" + std::to_string(fd));
      const int pages = pdf->count();
      if (pages < 0) __builtin_trap();
      for (int page = 1; page <= std::min(pages, 20); ++page) pdf->pageSize(page);
    } catch (const rastelle::Failure&) {
    }
  }
  ::close(fd);
  return 0;
}
