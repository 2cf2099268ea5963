// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading Windows cursor and icon files (uncompressed DIB images of 1, 4, 8, 24 or 32 bits).

#include <cstdint>
#include <span>

#include "platform/PointerImage.h"

namespace rastelle {

// The largest image of the file; 481 "Invalid picture" when the bytes are not a cursor or icon.
PointerImage DecodePointerFile(std::span<const std::uint8_t> bytes);

}  // namespace rastelle
