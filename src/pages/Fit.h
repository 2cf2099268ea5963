// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page made as large as fits a box of pixels, its shape kept: for thumbnails and pages of
// a set size in pixels, whatever the size of the paper.

#include <utility>

#include "pages/Bitmap.h"

namespace rastelle {

// The size of a page of `width` by `height` pixels scaled to fit within `boxWidth` by
// `boxHeight`: the side that meets the box has the box's length exactly, the other its share
// rounded half up, at least a pixel.
std::pair<int, int> FittedSize(double width, double height, int boxWidth, int boxHeight);

// The page resampled to `width` by `height` pixels: each new pixel the average of the old ones
// it covers when the page shrinks, and taken between its four nearest ones when it grows. A
// page of 24 or 8 bits keeps its depth; a 1-bit page is cut back to black and white at the
// middle grey; a page with an alpha channel (32 bits) is averaged by how opaque each pixel is,
// so no colour bleeds from where nothing was painted. The resolution the page says is scaled
// with it. The same page when the size is its own; 5 "Invalid procedure call" for a page
// whose pixels are not in memory or a size below a pixel.
Bitmap Fitted(const Bitmap& page, int width, int height);

// What is done to a page once it is read: fitted to a box (none: 0 by 0), then turned
// clockwise by quarter turns. The box is the turned page's.
struct PageShape {
  int turn = 0;
  int boxWidth = 0, boxHeight = 0;
  bool fits() const { return boxWidth > 0 && boxHeight > 0; }
  bool operator==(const PageShape&) const = default;
};

Bitmap Shaped(const Bitmap& page, const PageShape& shape);

}  // namespace rastelle
