// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page's pixels at another depth: 24 bits to grey by luma, grey to 1 bit dithered or cut
// at the middle grey, and back up exactly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pages/Bitmap.h"

namespace rastelle {

// Bytes of a bitmap row of this depth: the pixels padded to a multiple of 4.
std::size_t StrideFor(int width, int bits);

// A page of that size and depth with a zero-filled pixel block of its own, and where to
// write that block.
struct NewPage {
  Bitmap page;
  std::uint8_t* pixels = nullptr;
};
NewPage MakePage(int width, int height, int bits, int dotsPerInch = 0);

// 1 when every pixel is pure black or pure white, 8 when every pixel is grey, else 24.
int SmallestDepth(const Bitmap& page);
// The depth a page is written at when `asked` is kDepthAsItComes, kSmallestDepth, 24, 8 or 1;
// 5 "Invalid procedure call" for any other.
int DepthToWrite(const Bitmap& page, int asked);
// The page at that depth: the same pixels when it already has it, else a converted copy,
// going down to 1 bit as `oneBit` says.
Bitmap AtDepth(const Bitmap& page, int bits, OneBit oneBit = PageOutput{}.oneBit);

// Grey rows to 1-bit rows by Floyd-Steinberg error diffusion, serpentine: the rows go left to
// right and right to left in turn, so that the error drifts no one way and leaves no diagonal
// streaks. Each pixel, with the error its neighbours passed on, is cut at the middle grey;
// what the cut missed goes on, 7/16 to the next pixel of the row and 3/16, 5/16 and 1/16 to
// the three below. Pure black and white miss nothing, so their pixels come out as the cut
// gives them. Rows come from the top of the page down, each passing its error to the next.
class ErrorDiffusion {
 public:
  explicit ErrorDiffusion(int width);
  void row(const std::uint8_t* grey, std::uint8_t* bits);

 private:
  int width_;
  bool leftward_ = false;
  // The error passed on to this row and to the next, in sixteenths of a grey level, with a
  // pixel of margin at either end.
  std::vector<int> here_, below_;
};

// Rows of one depth (24, 8 or 1) turned into rows of another, as AtDepth turns them: from the
// top of the page down, when they go down to 1 bit dithered. Raises 5 "Invalid procedure
// call" for a depth it does not know, or the same depth twice.
class RowConverter {
 public:
  RowConverter(int from, int to, int width, OneBit oneBit = PageOutput{}.oneBit);
  void convert(const std::uint8_t* in, std::uint8_t* out);

 private:
  using Step = void (*)(const std::uint8_t* in, std::uint8_t* out, int width);
  Step first_ = nullptr, second_ = nullptr;
  int width_;
  std::vector<std::uint8_t> grey_;          // between two steps
  std::optional<ErrorDiffusion> diffusion_;  // in place of the cut to 1 bit, the last step
};

// Rows as other formats keep them: red-green-blue for blue-green-red and back, and 1-bit
// rows where a set bit is black for those where it is white and back (the bits past the
// last pixel 0 either way). `in` may be `out`.
void SwapRedAndBlue(const std::uint8_t* in, std::uint8_t* out, int width);
void InvertBits(const std::uint8_t* in, std::uint8_t* out, int width);

}  // namespace rastelle
