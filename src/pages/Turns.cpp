// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/Turns.h"

#include <cstring>

#include "base/Errors.h"
#include "pages/Depths.h"

namespace rastelle {

namespace {

// Every pixel of `to` (rows bottom first, as stored) from where the turn takes it in `from`.
template <int Bits>
void Copy(const Bitmap& from, std::uint8_t* to, std::size_t toStride, int toWidth, int toHeight, int degrees) {
  const int w = from.width, h = from.height;
  for (int y = 0; y < toHeight; ++y) {
    // y counts output rows from the top. Storage runs bottom first, so row y sits at index
    // toHeight - 1 - y.
    std::uint8_t* out = to + toStride * static_cast<std::size_t>(toHeight - 1 - y);
    for (int x = 0; x < toWidth; ++x) {
      // Where the pixel came from, clockwise.
      int sx = x, sy = y;
      // Turning a 4-wide, 2-high page by 90 degrees gives a page 2 wide and 4 high. Its top-left
      // pixel (0,0) comes from sx 0, sy 1, the source's bottom-left pixel, as a clockwise turn
      // needs.
      if (degrees == 90) sx = y, sy = h - 1 - x;
      if (degrees == 180) sx = w - 1 - x, sy = h - 1 - y;
      if (degrees == 270) sx = w - 1 - y, sy = x;
      const std::uint8_t* in = from.pixels + from.stride * static_cast<std::size_t>(h - 1 - sy);
      if constexpr (Bits == 1) {
        // Only set bits are ORed in; clear bits stay as the new page holds them.
        if ((in[sx / 8] >> (7 - sx % 8)) & 1) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      } else {
        constexpr int kBytes = Bits / 8;
        std::memcpy(out + kBytes * x, in + kBytes * sx, kBytes);
      }
    }
  }
}

}  // namespace

Bitmap Turned(const Bitmap& page, int degrees) {
  if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270) Raise(Err::InvalidCall);
  if (page.bits != 1 && page.bits != 8 && page.bits != 24 && page.bits != 32) Raise(Err::InvalidCall);
  // Returned before the pixel check, so a page without pixels passes at 0 degrees.
  if (degrees == 0) return page;
  if (!page.pixels) Raise(Err::InvalidCall);  // a page parked in a file is turned once read
  // Turns of 90 and 270 degrees swap width and height.
  const bool across = degrees != 180;
  NewPage turned = MakePage(across ? page.height : page.width, across ? page.width : page.height, page.bits,
                            page.dotsPerInch);
  const Bitmap& to = turned.page;
  switch (page.bits) {
    case 1:
      Copy<1>(page, turned.pixels, to.stride, to.width, to.height, degrees);
      break;
    case 8:
      Copy<8>(page, turned.pixels, to.stride, to.width, to.height, degrees);
      break;
    case 32:
      Copy<32>(page, turned.pixels, to.stride, to.width, to.height, degrees);
      break;
    // Only 24 bits can reach here, since the depth was checked above.
    default:
      Copy<24>(page, turned.pixels, to.stride, to.width, to.height, degrees);
      break;
  }
  return turned.page;
}

}  // namespace rastelle
