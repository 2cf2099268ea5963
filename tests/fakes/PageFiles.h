// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading back the pages the program writes, each format with its own library, as any other
// program would.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Pictures.h"

namespace rastelle::test {

using Rgb = std::array<std::uint8_t, 3>;

// A page as the tests compare pages: its depth and resolution as stored, and every pixel as
// red, green and blue, top row first.
struct Page {
  int width = 0, height = 0, bits = 0, dotsPerInch = 0;
  std::vector<Rgb> pixels;
  std::vector<std::uint8_t> alpha;  // how opaque each pixel is, as stored; empty without an alpha channel
  bool operator==(const Page&) const = default;
};
void PrintTo(const Page& page, std::ostream* out);

// A bitmap's pixel block read pixel by pixel; the colours of grey levels and bits come from
// the palette when there is one.
Page FromBlock(int width, int height, int bits, const std::uint8_t* block, std::size_t stride,
               const std::vector<std::uint8_t>& palette = {});
Page FromBitmap(const Bitmap& bitmap);
Page ReadBmpPage(const std::string& path);
Page ReadPngPage(const std::string& path);
// Every directory of a TIFF file.
std::vector<Page> ReadTiffPages(const std::string& path);
// The one page of a file of the format (a JPEG's pixels as decoded).
Page ReadPage(ImageFormat format, const std::string& path);

}  // namespace rastelle::test
