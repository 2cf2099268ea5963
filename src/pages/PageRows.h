// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page's rows from the top down, a band at a time, so that a page written in another
// format or depth never sits whole in memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "pages/Bitmap.h"

namespace rastelle {

// Rows as a bitmap lays them out, without its padding: blue-green-red, grey, or 1 bit a
// pixel with white set and the bits past the last pixel 0.
class PageRows {
 public:
  PageRows(int width, int height, int bits, int dotsPerInch)
      : width_(width), height_(height), bits_(bits), dotsPerInch_(dotsPerInch) {}
  virtual ~PageRows() = default;
  PageRows(const PageRows&) = delete;
  PageRows& operator=(const PageRows&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int bits() const { return bits_; }
  int dotsPerInch() const { return dotsPerInch_; }
  void setDotsPerInch(int dotsPerInch) { dotsPerInch_ = dotsPerInch; }
  std::size_t rowBytes() const { return (static_cast<std::size_t>(width_) * static_cast<std::size_t>(bits_) + 7) / 8; }
  // The next `count` rows, rowBytes() each. Raises 481 "Invalid picture" for pixels that
  // cannot be read.
  virtual void read(std::uint8_t* const* rows, int count) = 0;

 private:
  int width_, height_, bits_, dotsPerInch_;
};

// The rows of a page in memory.
std::unique_ptr<PageRows> RowsOf(const Bitmap& page);
// The rows of a page image: a JPEG, or a binary portable bitmap, grey map or pixmap, whose
// bytes outlive the rows. Raises as DecodeJpeg and DecodePnm do for a header they cannot use.
std::unique_ptr<PageRows> RowsOfImage(std::span<const std::uint8_t> bytes);
// A page image a renderer left, decoded whole: a portable map, a PNG (a page on a transparent
// ground, with its alpha channel), or else a JPEG. Raises as their decoders do.
Bitmap DecodePageImage(std::span<const std::uint8_t> bytes);
// The rows at another depth (24, 8 or 1), as AtDepth turns them: a page dithered a band at a
// time comes out as the whole page dithered.
std::unique_ptr<PageRows> RowsAtDepth(std::unique_ptr<PageRows> rows, int bits, OneBit oneBit = PageOutput{}.oneBit);

}  // namespace rastelle
