// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a cursor or icon file: they give a pointer picture of at most
// 256 x 256 pixels with its hot spot inside it, or an "Invalid picture" failure.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Failure.h"
#include "platform/pictures/PointerFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const rastelle::PointerImage p = rastelle::DecodePointerFile(std::span<const std::uint8_t>(data, size));
    const bool sound = p.width > 0 && p.height > 0 && p.width <= 256 && p.height <= 256 && p.hotX >= 0 &&
                       p.hotX < p.width && p.hotY >= 0 && p.hotY < p.height &&
                       p.argb.size() == static_cast<std::size_t>(p.width) * p.height;
    if (!sound) __builtin_trap();
  } catch (const rastelle::Failure& f) {
    if (f.number != 481) __builtin_trap();
  }
  return 0;
}
