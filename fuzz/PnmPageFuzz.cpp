// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a lossless page: they give a page of 1, 8 or 24 bits whose pixel block
// holds every row, or an "Invalid picture" failure, never anything else. The page then goes
// through every depth, which reads each of its pixels.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Failure.h"
#include "pages/Depths.h"
#include "pages/Pnm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const rastelle::Bitmap page = rastelle::DecodePnm(std::span<const std::uint8_t>(data, size));
    const bool sound = page.width > 0 && page.height > 0 && page.pixels &&
                       (page.bits == 1 || page.bits == 8 || page.bits == 24) &&
                       page.stride == rastelle::StrideFor(page.width, page.bits);
    if (!sound) __builtin_trap();
    // A page of many pixels came from a file as large: only small ones go through every depth.
    if (page.size() <= (1u << 20))
      for (int bits : {24, 8, 1})
        if (rastelle::AtDepth(page, bits).bits != bits) __builtin_trap();
    if (rastelle::SmallestDepth(page) > 24) __builtin_trap();
  } catch (const rastelle::Failure& f) {
    if (f.number != 481) __builtin_trap();
  }
  return 0;
}
