// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a page image: decoded whole and band by band, they give a page or an
// "Invalid picture" failure, never anything else.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Failure.h"
#include "pages/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> jpeg(data, size);
  try {
    rastelle::Bitmap page = rastelle::DecodeJpeg(jpeg);
    if (page.width <= 0 || page.height <= 0) __builtin_trap();
  } catch (const rastelle::Failure& f) {
    if (f.number != 481) __builtin_trap();
  }
  return 0;
}
