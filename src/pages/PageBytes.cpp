// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/PageBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "pages/Bmp.h"
#include "pages/Depths.h"
#include "pages/Jpeg.h"
#include "pages/Png.h"
#include "pages/Tiff.h"

namespace rastelle {

namespace {

// A name no other measurement of this program takes, in any thread or process.
std::string MeasureName() {
  // Shared by every call through the atomic increment, so threads never draw the same number; the
  // process id in the name keeps two processes writing into the same folder apart.
  static std::atomic<long> next{0};
  return ".measure-" + std::to_string(::getpid()) + "-" + std::to_string(++next);
}

}  // namespace

// The page goes to 8 bits first so the cut works on grey levels, down to 1 bit by threshold rather
// than dithering, then back to 8, so the result is a grey page holding only two levels.
Bitmap BlackAndWhite(const Bitmap& grey) { return AtDepth(AtDepth(AtDepth(grey, 8), 1, OneBit::Threshold), 8); }

Bitmap ThroughJpeg(const Bitmap& grey, int quality, std::uint64_t* jpegBytes) {
  const Bitmap page = AtDepth(grey, 8);
  std::vector<std::uint8_t*> rows(static_cast<std::size_t>(page.height));
  // The bitmap keeps its top row last, so y 0 takes the block's row height − 1, and y height − 1
  // takes row 0.
  for (int y = 0; y < page.height; ++y)  // the top row first, as a JPEG keeps it
    rows[static_cast<std::size_t>(y)] =
        const_cast<std::uint8_t*>(page.pixels) + static_cast<std::size_t>(page.height - 1 - y) * page.stride;
  const std::vector<std::uint8_t> jpeg = GreyJpegOf(rows.data(), page.width, page.height, quality);
  if (jpegBytes) *jpegBytes = jpeg.size();
  // GreyJpegOf writes no density, so the decoded page says no resolution; the grey page's own is
  // put back.
  Bitmap decoded = DecodeJpeg(jpeg);
  decoded.dotsPerInch = grey.dotsPerInch;
  return decoded;
}

int WrittenDepth(const Bitmap& drawn, const PageOutput& output) {
  // A JPEG holds only grey or colour, so a 24-bit page stays 24 and any other depth, 1 bit
  // included, is written at 8.
  if (output.format == ImageFormat::Jpeg) return drawn.bits == 24 ? 24 : 8;
  return DepthToWrite(drawn, output.depth);
}

Bitmap AsWritten(const Bitmap& drawn, const PageOutput& output) {
  return AtDepth(drawn, WrittenDepth(drawn, output), output.oneBit);
}

std::uint64_t WrittenBytes(const Bitmap& page, ImageFormat format, int quality, const std::string& scratch) {
  switch (format) {
    case ImageFormat::Bmp:
      return BmpHeader(page).size() + page.size();
    case ImageFormat::Jpeg: {
      // A 1-bit page is widened to 8 bits here, so the size matches what WriteJpegFile writes.
      const Bitmap pixels = page.bits == 1 ? AtDepth(page, 8) : page;
      return EncodeJpeg(pixels.pixels, pixels.width, pixels.height, static_cast<int>(pixels.stride),
                        pixels.bits == 24 ? PixelLayout::BGR : PixelLayout::Grey, quality)
          .size();
    }
    case ImageFormat::Png:
    case ImageFormat::Tiff:
      break;
  }
  // A PNG's or TIFF's size is known only after compressing, so the page is written and committed
  // as a real file, measured, then removed.
  const std::string path = scratch + "/" + MeasureName();
  if (format == ImageFormat::Png) WritePngFile(page, path);
  else WriteTiffFile(page, path);
  struct stat written {};
  // A file that cannot be measured counts as 0 bytes.
  const std::uint64_t bytes = ::stat(path.c_str(), &written) == 0 ? static_cast<std::uint64_t>(written.st_size) : 0;
  ::unlink(path.c_str());
  return bytes;
}

}  // namespace rastelle
