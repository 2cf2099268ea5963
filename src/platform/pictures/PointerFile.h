// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading Windows cursor and icon files.

#include <cstdint>
#include <span>

#include "platform/PointerImage.h"

namespace rastelle {

// The largest image of the file, with a cursor's hot spot; 481 "Invalid picture" when the
// bytes are not a cursor or icon, or its largest image is not one of at most 256 x 256.
PointerImage DecodePointerFile(std::span<const std::uint8_t> bytes);

}  // namespace rastelle
