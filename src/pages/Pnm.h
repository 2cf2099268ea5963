// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lossless pages as renderers leave them: binary portable bitmaps (P4), grey maps (P5) and
// pixmaps (P6) with 255 levels.

#include <cstdint>
#include <memory>
#include <span>

#include "pages/Bitmap.h"
#include "pages/PageRows.h"

namespace rastelle {

// Whether the bytes start as a binary portable bitmap, grey map or pixmap.
bool IsPnm(std::span<const std::uint8_t> bytes);

// The page as a bitmap of 1, 8 or 24 bits. Raises 481 "Invalid picture: <reason>" for a
// header it cannot read, a page above kMaxPicturePixels, another number of levels than 255,
// and pixels cut short.
Bitmap DecodePnm(std::span<const std::uint8_t> bytes);
// The same page a row at a time, checked alike before the first row; keep `bytes` alive.
std::unique_ptr<PageRows> PnmRowsOf(std::span<const std::uint8_t> bytes);

}  // namespace rastelle
