// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/Bmp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/Errors.h"
#include "pages/Depths.h"
#include "pages/Jpeg.h"
#include "pages/Resolution.h"
#include "sys/WriteThenRename.h"
#include "sys/MappedBytes.h"
#include "sys/PathParts.h"
#include "sys/SystemErrors.h"

namespace rastelle {

namespace {

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

constexpr std::uint32_t kHeaderSize = 54;

// Below 24 bits a bitmap has a palette: grey levels from black for 8 bits, all 256 counted in
// the header; for 1 bit white then black, the count left 0 (two), so that a set bit is black
// as in Ghostscript's monochrome bitmaps and in portable bitmaps.
void PutPalette(std::uint8_t* palette, int bits) {
  const int colours = 1 << bits;
  for (int i = 0; i < colours; ++i) {
    const int level = i * 255 / (colours - 1);
    // blue, green, red; the fourth stays 0
    palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<std::uint8_t>(bits == 1 ? 255 - level : level);
  }
}

std::uint32_t ColoursCounted(int bits) { return bits == 8 ? 256 : 0; }

}  // namespace

std::vector<std::uint8_t> BmpHeader(const Bitmap& picture) {
  const int colours = picture.bits < 24 ? 1 << picture.bits : 0;
  const std::uint32_t pixelsAt = kHeaderSize + 4 * static_cast<std::uint32_t>(colours);
  std::vector<std::uint8_t> h(pixelsAt);
  const std::uint32_t imageSize = static_cast<std::uint32_t>(picture.size());
  const std::uint32_t resolution = PixelsPerMetre(picture.dotsPerInch);
  h[0] = 'B';
  h[1] = 'M';
  Put32(&h[2], pixelsAt + imageSize);  // file size
  Put32(&h[10], pixelsAt);
  Put32(&h[14], 40);  // BITMAPINFOHEADER
  Put32(&h[18], static_cast<std::uint32_t>(picture.width));
  Put32(&h[22], static_cast<std::uint32_t>(picture.height));  // positive: bottom-up rows
  Put16(&h[26], 1);                                           // planes
  Put16(&h[28], static_cast<std::uint32_t>(picture.bits));
  Put32(&h[30], 0);  // uncompressed
  Put32(&h[34], imageSize);
  Put32(&h[38], resolution);
  Put32(&h[42], resolution);
  Put32(&h[46], ColoursCounted(picture.bits));
  if (colours > 0) PutPalette(&h[kHeaderSize], picture.bits);
  return h;
}

void WriteBmpFile(const Bitmap& picture, const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) Raise(Err::PathFileAccess);
  const auto header = BmpHeader(picture);
  HiddenFile file(FolderOf(path), header.size() + picture.size());
  file.write(header.data(), header.size(), 0);
  if (picture.bits == 1) {
    std::vector<std::uint8_t> bits(picture.size());
    for (std::size_t at = 0; at < bits.size(); at += picture.stride) InvertBits(picture.pixels + at, &bits[at], picture.width);
    file.write(bits.data(), bits.size(), header.size());
  } else {
    file.write(picture.pixels, picture.size(), header.size());
  }
  const std::shared_ptr<ParkedFile> finished = file.finish();
  if (!finished) throw FailureFromErrno(file.error(), path);
  if (!finished->moveTo(path)) throw FailureFromErrno(errno, path);
}

namespace {

// Writes a bitmap file's header and pixels, the rows read from the top a band at a time; the
// file keeps them from the bottom, so each band is laid out bottom row first and written
// where it belongs.
template <class Rows>
void WriteBottomUp(Rows& rows, const Bitmap& picture, HiddenFile& file, std::size_t bandBytes) {
  const auto header = BmpHeader(picture);
  const int bandRows = static_cast<int>(std::clamp<std::size_t>(bandBytes / picture.stride, 1, picture.height));
  MappedBytes band(static_cast<std::size_t>(bandRows) * picture.stride);  // zero-filled: padding stays zero
  std::vector<std::uint8_t*> slots(static_cast<std::size_t>(bandRows));
  for (int top = 0; top < picture.height; top += bandRows) {
    const int count = std::min(bandRows, picture.height - top);
    for (int i = 0; i < count; ++i)
      slots[static_cast<std::size_t>(i)] = band.data() + static_cast<std::size_t>(count - 1 - i) * picture.stride;
    rows.read(slots.data(), count);
    if (picture.bits == 1)
      for (int i = 0; i < count; ++i) InvertBits(slots[static_cast<std::size_t>(i)], slots[static_cast<std::size_t>(i)], picture.width);
    file.write(band.data(), static_cast<std::size_t>(count) * picture.stride,
               header.size() + static_cast<std::size_t>(picture.height - top - count) * picture.stride);
  }
  file.write(header.data(), header.size(), 0);
}

}  // namespace

Bitmap ParkJpegAsBmp(std::span<const std::uint8_t> jpeg, const std::string& folder, int dotsPerInch,
                     std::size_t bandBytes) {
  JpegRows rows(jpeg);
  Bitmap picture;
  picture.width = rows.width();
  picture.height = rows.height();
  picture.bits = rows.bits();
  picture.dotsPerInch = rows.dotsPerInch() ? rows.dotsPerInch() : dotsPerInch;
  picture.stride = rows.stride();
  HiddenFile file(folder, BmpHeader(picture).size() + picture.size());
  WriteBottomUp(rows, picture, file, bandBytes);
  picture.parked = file.finish();
  return picture;
}

std::shared_ptr<ParkedFile> ParkBmp(PageRows& rows, const std::string& folder, std::size_t bandBytes) {
  Bitmap picture;
  picture.width = rows.width();
  picture.height = rows.height();
  picture.bits = rows.bits();
  picture.dotsPerInch = rows.dotsPerInch();
  picture.stride = StrideFor(picture.width, picture.bits);
  HiddenFile file(folder, BmpHeader(picture).size() + picture.size());
  WriteBottomUp(rows, picture, file, bandBytes);
  return file.finish();
}

}  // namespace rastelle
