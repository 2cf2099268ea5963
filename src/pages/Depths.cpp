// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/Depths.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "sys/MappedBytes.h"

namespace rastelle {

namespace {

// Each step turns one row; the loops are plain so that the compiler vectorises them.
using RowStep = void (*)(const std::uint8_t* in, std::uint8_t* out, int width);

// Luma by the weights 299, 587 and 114 per thousand, with 500 added so that the division rounds to
// the nearest level. Pure red 255 gives (76245 + 500) / 1000 = 76. The weights sum to 1000, so
// white stays 255.
void BgrToGrey(const std::uint8_t* in, std::uint8_t* out, int width) {
  for (int x = 0; x < width; ++x) {
    const unsigned blue = in[3 * x], green = in[3 * x + 1], red = in[3 * x + 2];
    out[x] = static_cast<std::uint8_t>((299 * red + 587 * green + 114 * blue + 500) / 1000);
  }
}

// The grey level goes into all three channels, so a grey row going up to 24 bits and back down
// comes out unchanged.
void GreyToBgr(const std::uint8_t* in, std::uint8_t* out, int width) {
  for (int x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
}

// Most significant bit first; grey 128 and above is white (a set bit). The bits past the
// last pixel stay 0.
void GreyToBits(const std::uint8_t* in, std::uint8_t* out, int width) {
  // Each whole byte takes 8 pixels, left to right. Each pixel adds its top bit, which is set for
  // levels 128 to 255.
  const int whole = width / 8;
  for (int i = 0; i < whole; ++i) {
    unsigned byte = 0;
    for (int k = 0; k < 8; ++k) byte = byte << 1 | in[8 * i + k] >> 7;
    out[i] = static_cast<std::uint8_t>(byte);
  }
  // A partial last byte puts pixel k at bit 7 - k. For width 10, whole is 1 and rest is 2, filling
  // bits 7 and 6 of out[1].
  if (const int rest = width % 8; rest != 0) {
    unsigned byte = 0;
    for (int k = 0; k < rest; ++k) byte |= static_cast<unsigned>(in[8 * whole + k] >> 7) << (7 - k);
    out[whole] = static_cast<std::uint8_t>(byte);
  }
}

void BitsToGrey(const std::uint8_t* in, std::uint8_t* out, int width) {
  // 0u minus the bit is 0 or all ones, and all ones truncates to 255: a set bit becomes white and
  // a clear bit black.
  for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(0u - (in[x >> 3] >> (7 - (x & 7)) & 1u));
}

// From one depth to another in one step, or in two through a grey row.
struct Route {
  // `second` is null when one step reaches the depth; the two-step routes pass through a grey row.
  int from, to;
  RowStep first, second;
};
// There is no entry from a depth to itself, and none for 32 bits, so RowConverter raises for
// those.
constexpr Route kRoutes[] = {
    {24, 8, BgrToGrey, nullptr}, {24, 1, BgrToGrey, GreyToBits}, {8, 24, GreyToBgr, nullptr},
    {8, 1, GreyToBits, nullptr}, {1, 8, BitsToGrey, nullptr},    {1, 24, BitsToGrey, GreyToBgr},
};

bool KnownDepth(int bits) { return bits == 24 || bits == 8 || bits == 1; }

bool AllGrey(const std::uint8_t* row, int width) {
  unsigned differ = 0;
  for (int x = 0; x < width; ++x) differ |= (row[3 * x] ^ row[3 * x + 1]) | (row[3 * x + 1] ^ row[3 * x + 2]);
  return differ == 0;
}

// Adding 1 to the byte wraps 255 to 0 and turns 0 into 1; any other level gives more than 1 and
// marks the row.
bool AllBlackOrWhite(const std::uint8_t* bytes, std::size_t count) {
  unsigned between = 0;
  for (std::size_t i = 0; i < count; ++i) between |= static_cast<std::uint8_t>(bytes[i] + 1) > 1;
  return between == 0;
}

}  // namespace

// Rounds the row's bits up to a multiple of 32, then counts bytes. Width 10 takes 4 bytes at 1 bit
// and 32 at 24 bits.
std::size_t StrideFor(int width, int bits) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
}

// `storage` owns the mapped block and keeps it alive, while `made.pixels` is the writable pointer
// into that same block.
NewPage MakePage(int width, int height, int bits, int dotsPerInch) {
  NewPage made;
  Bitmap& page = made.page;
  page.width = width;
  page.height = height;
  page.bits = bits;
  page.dotsPerInch = dotsPerInch;
  page.stride = StrideFor(width, bits);
  auto pixels = std::make_shared<MappedBytes>(page.size());
  made.pixels = pixels->data();
  page.pixels = made.pixels;
  page.storage = std::move(pixels);
  return made;
}

// A 24-bit page returns 24 at its first row with a non-grey pixel. Otherwise every byte is checked
// for pure black or white.
int SmallestDepth(const Bitmap& page) {
  if (page.bits == 1) return 1;
  bool blackAndWhite = true;
  for (int y = 0; y < page.height; ++y) {
    const std::uint8_t* row = page.pixels + static_cast<std::size_t>(y) * page.stride;
    if (page.bits == 24 && !AllGrey(row, page.width)) return 24;
    // Grey pixels are black or white when each of their bytes is.
    if (blackAndWhite)
      blackAndWhite =
          AllBlackOrWhite(row, static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.bits / 8));
  }
  // Even one level strictly between 0 and 255 leaves the page at 8.
  return blackAndWhite ? 1 : 8;
}

int DepthToWrite(const Bitmap& page, int asked) {
  if (asked == kDepthAsItComes) return page.bits;
  if (asked == kSmallestDepth) return SmallestDepth(page);
  if (!KnownDepth(asked)) Raise(Err::InvalidCall);
  return asked;
}

// Two extra slots, one at either end, keep at + step and at - step in bounds at the first and last
// pixel.
ErrorDiffusion::ErrorDiffusion(int width)
    : width_(width), here_(static_cast<std::size_t>(width) + 2), below_(static_cast<std::size_t>(width) + 2) {}

void ErrorDiffusion::row(const std::uint8_t* grey, std::uint8_t* bits) {
  // The error the last row passed down becomes this row's error, and below_ is cleared to gather
  // what this row passes on.
  std::swap(here_, below_);
  std::fill(below_.begin(), below_.end(), 0);
  // Bits are only ever ORed in, so the row's bytes are cleared first. Bytes past (width + 7) / 8
  // are left as they were.
  std::fill(bits, bits + (width_ + 7) / 8, std::uint8_t{0});
  const int step = leftward_ ? -1 : 1;
  for (int i = 0, x = leftward_ ? width_ - 1 : 0; i < width_; ++i, x += step) {
    const int at = x + 1;  // past the margin
    // Error is kept in sixteenths: adding 8 and shifting right by 4 rounds it to whole levels. The
    // clamp keeps piled-up error within 0 to 255.
    const int level = std::clamp(grey[x] + ((here_[at] + 8) >> 4), 0, 255);
    const bool white = level >= 128;
    if (white) bits[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
    // Level 200 becomes white and misses by -55, so the next pixel in the row receives -385
    // sixteenths, about -24 levels.
    const int missed = level - (white ? 255 : 0);
    here_[at + step] += 7 * missed;
    below_[at - step] += 3 * missed;
    below_[at] += 5 * missed;
    below_[at + step] += missed;
  }
  // The next row runs the other way.
  leftward_ = !leftward_;
}

RowConverter::RowConverter(int from, int to, int width, OneBit oneBit) : width_(width) {
  for (const Route& r : kRoutes)
    if (r.from == from && r.to == to) first_ = r.first, second_ = r.second;
  if (!first_) Raise(Err::InvalidCall);
  if (second_) grey_.resize(static_cast<std::size_t>(width));
  // With dithering, the diffusion takes the place of GreyToBits as the last step. For 24 to 1 bit,
  // it reads the grey row BgrToGrey made.
  if (to == 1 && oneBit == OneBit::Dither) diffusion_.emplace(width);
}

void RowConverter::convert(const std::uint8_t* in, std::uint8_t* out) {
  const std::uint8_t* last = in;  // what the last step takes
  if (second_) {
    first_(in, grey_.data(), width_);
    last = grey_.data();
  }
  if (diffusion_) return diffusion_->row(last, out);
  (second_ ? second_ : first_)(last, out, width_);
}

// At the same depth the page comes back sharing its storage, with no copy.
Bitmap AtDepth(const Bitmap& page, int bits, OneBit oneBit) {
  if (page.bits == bits) return page;
  if (!page.pixels) Raise(Err::InvalidCall);
  RowConverter row(page.bits, bits, page.width, oneBit);
  NewPage converted = MakePage(page.width, page.height, bits, page.dotsPerInch);
  // Going from the last stored row to the first walks the page top down, the order the diffusion
  // needs to pass its error downward.
  for (int y = page.height - 1; y >= 0; --y)  // the pixel block keeps the top row last
    row.convert(page.pixels + static_cast<std::size_t>(y) * page.stride,
                converted.pixels + static_cast<std::size_t>(y) * converted.page.stride);
  return converted.page;
}

// The first byte is read before anything is written, so `in` may be `out`.
void SwapRedAndBlue(const std::uint8_t* in, std::uint8_t* out, int width) {
  for (int x = 0; x < width; ++x) {
    const std::uint8_t first = in[3 * x];
    out[3 * x + 1] = in[3 * x + 1];
    out[3 * x] = in[3 * x + 2];
    out[3 * x + 2] = first;
  }
}

void InvertBits(const std::uint8_t* in, std::uint8_t* out, int width) {
  const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(~in[i]);
  // Clears the bits past the last pixel. For width 10 there are 2 bytes, and the mask 0xFF << 6
  // keeps the top 2 bits of the second.
  if (width % 8 != 0) out[bytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
}

}  // namespace rastelle
