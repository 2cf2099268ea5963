// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page as the codecs hand it over and take it: its pixels or the file they were parked in,
// the formats and depths a page is written in, and a book of pages.

#include <cstdint>
#include <memory>
#include <string>

namespace rastelle {

class ParkedFile;

enum class ImageFormat { Bmp, Png, Tiff, Jpeg };

// A decoded page: rows bottom row first, each padded to 4 bytes, exactly the pixel block of
// a Windows bitmap of its depth: 24 bits (blue, green, red), 8 bits (grey level), or 1 bit
// (most significant bit first, a set bit white); or 32 bits, blue, green, red and alpha (how
// opaque the pixel is, the colours not multiplied by it), for a page on a transparent ground.
struct Bitmap {
  int width = 0;
  int height = 0;
  int bits = 24;
  int dotsPerInch = 0;  // the resolution the page was rendered at; 0 when not known
  std::size_t stride = 0;
  const std::uint8_t* pixels = nullptr;  // stride * height bytes, kept alive by `storage`
  std::shared_ptr<const void> storage;
  // Or no pixels in memory: a finished file of the page at its depth already written beside
  // its destination (see Pictures::loadJpegBeside, loadPageBeside), in that format, and the
  // page image it was read from.
  std::shared_ptr<ParkedFile> parked;
  ImageFormat parkedAs = ImageFormat::Bmp;
  std::string source;
  std::size_t size() const { return stride * static_cast<std::size_t>(height); }
};

using Picture = std::shared_ptr<const Bitmap>;

// The depth of a written page: as it comes (a grey page 8 bits, any other 24), 24, 8 or 1
// bits, or the smallest of 1, 8 and 24 that holds the page's pixels exactly.
inline constexpr int kDepthAsItComes = 0;
inline constexpr int kSmallestDepth = -1;

// How a page goes down to 1 bit: dithered by error diffusion, so that its greys and colours
// keep their lightness as patterns of black and white, or each pixel cut at the middle grey.
// A page of pure black and white comes out the same either way.
enum class OneBit { Dither, Threshold };

struct PageOutput {
  ImageFormat format = ImageFormat::Bmp;
  int depth = kDepthAsItComes;
  OneBit oneBit = OneBit::Dither;  // when the page goes down to 1 bit
  int quality = 75;                // of a JPEG written from the pixels (a page turned or resized)
  bool operator==(const PageOutput&) const = default;
};

// The pages of one document written into one file (a multi-page TIFF), each page added as
// it comes and none held back: memory does not grow with the document.
class PageBook {
 public:
  virtual ~PageBook() = default;
  // Raises the write's failure; the book is then abandoned.
  virtual void add(const Bitmap& page) = 0;
  // Moves the finished file into place. A book never closed leaves nothing behind.
  virtual void close() = 0;
};

}  // namespace rastelle
