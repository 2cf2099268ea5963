// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes/PageFiles.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fakes/Bitmaps.h"
#include "pages/Jpeg.h"
#include "sys/MappedBytes.h"

namespace rastelle::test {

// Lets gtest print a Page in failure messages: its size, bits and resolution, then each pixel as
// red/green/blue in stored order.
void PrintTo(const Page& page, std::ostream* out) {
  *out << page.width << "x" << page.height << " at " << page.bits << " bits, " << page.dotsPerInch << " dpi:";
  for (const Rgb& p : page.pixels) *out << " " << int(p[0]) << "/" << int(p[1]) << "/" << int(p[2]);
}

// Reads a bottom-up block (the last row in memory is the top of the picture) into top-first
// pixels. 32 bits are blue-green-red-alpha, 24 bits blue-green-red, 8 bits an index or a grey
// level, and 1 bit an index with the leftmost pixel in the high bit. dotsPerInch is left 0 for the
// caller.
Page FromBlock(int width, int height, int bits, const std::uint8_t* block, std::size_t stride,
               const std::vector<std::uint8_t>& palette) {
  Page page{width, height, bits, 0, {}, {}};
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = block + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      if (bits == 32) {
        page.pixels.push_back({row[4 * x + 2], row[4 * x + 1], row[4 * x]});
        page.alpha.push_back(row[4 * x + 3]);
        continue;
      }
      if (bits == 24) {
        page.pixels.push_back({row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        continue;
      }
      // For example, at 1 bit pixel x = 10 is bit 5 of byte 1, since 10 / 8 = 1 and 7 - 10 % 8 =
      // 5.
      const unsigned index = bits == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1u;
      if (palette.empty()) {
        // With no palette a 1-bit pixel of 1 becomes white (255) and 0 black.
        const auto level = static_cast<std::uint8_t>(bits == 8 ? index : index * 255);
        page.pixels.push_back({level, level, level});
      } else {
        // Palette entries are four bytes, blue-green-red then one unused. at() throws when an
        // index lies past the palette.
        page.pixels.push_back({palette.at(4 * index + 2), palette.at(4 * index + 1), palette.at(4 * index)});
      }
    }
  }
  return page;
}

Page FromBitmap(const Bitmap& bitmap) {
  Page page = FromBlock(bitmap.width, bitmap.height, bitmap.bits, bitmap.pixels, bitmap.stride);
  page.dotsPerInch = bitmap.dotsPerInch;
  return page;
}

Page ReadBmpPage(const std::string& path) {
  const test::BmpInfo bmp = test::ReadBmp(path);
  if (!bmp.valid) return {};
  // Bitmap rows are padded to whole 4-byte words: 10 pixels at 1 bit take (10 + 31) / 32 × 4 = 4
  // bytes.
  Page page =
      FromBlock(bmp.width, bmp.height, bmp.bits, bmp.pixels.data(),
                (static_cast<std::size_t>(bmp.width) * static_cast<std::size_t>(bmp.bits) + 31) / 32 * 4, bmp.palette);
  EXPECT_EQ(bmp.pixelsPerMetreX, bmp.pixelsPerMetreY);
  // Turns pixels per metre into dots per inch: 11811 × 0.0254 = 299.9994, rounded to 300.
  page.dotsPerInch = static_cast<int>(std::lround(bmp.pixelsPerMetreX * 0.0254));
  return page;
}

namespace {

// libpng jumps back here on an error; no object with a destructor lives in these frames.
bool ReadPngHeader(png_structp png, png_infop info, std::FILE* file, Page& page) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0, xPerMetre = 0, yPerMetre = 0;
  int depth = 0, type = 0, unit = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, nullptr, nullptr, nullptr);
  page.width = static_cast<int>(width);
  page.height = static_cast<int>(height);
  // Only 8-bit RGB (24), 8-bit RGBA (32) and grey at its own depth are mapped, anything else to
  // -1. The caller keeps just 32, 24, 8 and 1.
  page.bits = type == PNG_COLOR_TYPE_RGB && depth == 8         ? 24
              : type == PNG_COLOR_TYPE_RGB_ALPHA && depth == 8 ? 32
              : type == PNG_COLOR_TYPE_GRAY                    ? depth
                                                               : -1;
  // The resolution is taken only when it is given in metres and is the same both ways; otherwise
  // the Page's own value stays.
  if (png_get_pHYs(png, info, &xPerMetre, &yPerMetre, &unit) && unit == PNG_RESOLUTION_METER && xPerMetre == yPerMetre)
    page.dotsPerInch = static_cast<int>(std::lround(xPerMetre * 0.0254));
  return true;
}
bool ReadPngRows(png_structp png, std::uint8_t* rows, std::size_t stride, int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int y = 0; y < height; ++y) png_read_row(png, rows + static_cast<std::size_t>(y) * stride, nullptr);
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

Page ReadPngPage(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Page page;
  std::vector<std::uint8_t> rows;
  bool read = ReadPngHeader(png, info, file, page) &&
              (page.bits == 32 || page.bits == 24 || page.bits == 8 || page.bits == 1);
  // libpng rows are packed to whole bytes only: 10 pixels at 1 bit take 2 bytes.
  const std::size_t stride = (static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.bits) + 7) / 8;
  if (read) {
    rows.resize(stride * static_cast<std::size_t>(page.height));
    read = ReadPngRows(png, rows.data(), stride, page.height);
  }
  // Both libpng structures and the file are released on every path before the result is looked at.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  if (!read) return {};
  // The rows come top first: turned into a bottom-up block they read as a bitmap does.
  std::vector<std::uint8_t> block(rows.size());
  for (int y = 0; y < page.height; ++y)
    std::copy_n(rows.begin() + static_cast<long>(stride) * y, stride,
                block.begin() + static_cast<long>(stride) * (page.height - 1 - y));
  // Saved because FromBlock builds a new Page whose resolution is 0.
  const int dpi = page.dotsPerInch;
  if (page.bits >= 24)  // red-green-blue (and alpha) as blue-green-red
    for (std::size_t i = 0; i + 2 < block.size(); i += page.bits / 8) std::swap(block[i], block[i + 2]);
  page = FromBlock(page.width, page.height, page.bits, block.data(), stride);
  page.dotsPerInch = dpi;
  return page;
}

// Reads each directory of a TIFF as one Page. Samples are taken in stored red-green-blue order,
// with no swap, and 1-bit rows have their leftmost pixel in the high bit.
std::vector<Page> ReadTiffPages(const std::string& path) {
  std::vector<Page> pages;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return pages;
  do {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bitsPerSample = 0, samples = 0, photometric = 0, unit = 0;
    float resolution = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    // Bits per pixel are bits per sample times samples, so 8 × 3 gives 24.
    Page page{static_cast<int>(width), static_cast<int>(height), bitsPerSample * samples, 0, {}, {}};
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution) && TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit) &&
        unit == RESUNIT_INCH)
      page.dotsPerInch = static_cast<int>(std::lround(resolution));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    for (std::uint32_t y = 0; y < height; ++y) {
      // One unreadable row drops the whole file, pages read before it included.
      if (TIFFReadScanline(tiff, row.data(), y) < 0) return {};
      for (std::uint32_t x = 0; x < width; ++x) {
        if (page.bits == 32) {
          page.pixels.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2]});
          page.alpha.push_back(row[4 * x + 3]);
        } else if (page.bits == 24) {
          page.pixels.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
        } else {
          unsigned level = page.bits == 8 ? row[x] : ((row[x / 8] >> (7 - x % 8)) & 1u) * 255;
          // Where 0 means white the levels are inverted, so a 1-bit pixel of 1 comes out black.
          if (photometric == PHOTOMETRIC_MINISWHITE) level = 255 - level;
          const auto grey = static_cast<std::uint8_t>(level);
          page.pixels.push_back({grey, grey, grey});
        }
      }
    }
    pages.push_back(page);
  } while (TIFFReadDirectory(tiff));
  TIFFClose(tiff);
  return pages;
}

// Picks the reader by format. Any format other than PNG, JPEG or TIFF is read as a BMP. A TIFF
// must hold exactly one page: more fails the test yet still returns the first.
Page ReadPage(ImageFormat format, const std::string& path) {
  if (format == ImageFormat::Png) return ReadPngPage(path);
  if (format == ImageFormat::Jpeg) return FromBitmap(DecodeJpeg(ReadWholeFile(path)));
  if (format != ImageFormat::Tiff) return ReadBmpPage(path);
  std::vector<Page> pages = ReadTiffPages(path);
  EXPECT_EQ(pages.size(), 1u) << path;
  return pages.empty() ? Page{} : pages[0];
}

}  // namespace rastelle::test
