// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page's resolution in the units each file format keeps it in.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rastelle {

inline int DotsPerInchFromCentimetres(int dotsPerCentimetre) {
  return static_cast<int>(std::lround(dotsPerCentimetre * 2.54));
}

// Bitmaps and PNG keep pixels per metre; 0 stays "not known".
inline std::uint32_t PixelsPerMetre(int dotsPerInch) {
  return dotsPerInch > 0 ? static_cast<std::uint32_t>(std::lround(dotsPerInch / 0.0254)) : 0;
}

// The pixels a length of `points` (1/72 inch) takes drawn at `dotsPerInch`: rounded half up,
// at least one. Poppler sizes a page so from its crop box and Ghostscript from its media box.
inline double PixelsAt(double points, double dotsPerInch) {
  return std::max(1.0, std::floor(points * dotsPerInch / 72.0 + 0.5));
}

}  // namespace rastelle
