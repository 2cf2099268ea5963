// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pictures/Bmp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/Errors.h"
#include "platform/pictures/Jpeg.h"
#include "platform/posix/HiddenFiles.h"
#include "platform/posix/MappedBytes.h"
#include "platform/posix/PathParts.h"
#include "platform/posix/SystemErrors.h"

namespace rastelle {

namespace {

// Little-endian, as BMP stores numbers: Put32(p, 0x12345678) writes 78 56 34 12.
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

}  // namespace

// 54 bytes: the 14-byte file header and then the 40-byte info header. With stride 304 and height
// 10, imageSize is 3040 and the file size is 3094. Resolution and palette fields stay zero.
std::array<std::uint8_t, 54> BmpHeader(const Bitmap& picture) {
  std::array<std::uint8_t, 54> h{};
  const std::uint32_t imageSize = static_cast<std::uint32_t>(picture.stride * static_cast<std::size_t>(picture.height));
  h[0] = 'B';
  h[1] = 'M';
  Put32(&h[2], 54 + imageSize);  // file size
  Put32(&h[10], 54);             // pixel data offset
  Put32(&h[14], 40);             // BITMAPINFOHEADER
  Put32(&h[18], static_cast<std::uint32_t>(picture.width));
  Put32(&h[22], static_cast<std::uint32_t>(picture.height));  // positive: bottom-up rows
  Put16(&h[26], 1);                                           // planes
  Put16(&h[28], 24);                                          // bits per pixel
  Put32(&h[30], 0);                                           // uncompressed
  Put32(&h[34], imageSize);
  return h;
}

// A directory at `path` is refused. Header and pixels are written at fixed offsets into a file
// sized for both. finish gives nothing after any write failure, and error() then holds its errno.
void WriteBmpFile(const Bitmap& picture, const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) Raise(Err::PathFileAccess);
  const auto header = BmpHeader(picture);
  HiddenFile file(FolderOf(path), header.size() + picture.size());
  file.write(header.data(), header.size(), 0);
  file.write(picture.pixels, picture.size(), header.size());
  const std::shared_ptr<ParkedFile> finished = file.finish();
  if (!finished) throw FailureFromErrno(file.error(), path);
  if (!finished->moveTo(path)) throw FailureFromErrno(errno, path);
}

// For a band budget of 1,000,000 bytes and stride 3000, a band holds 333 rows, clamped to at least
// 1 and at most the height. In height 10 with 4-row bands, rows 0–3 land at 54 + 6·stride, with
// slot i at row count-1-i, and rows 8–9 land at 54.
Bitmap ParkJpegAsBmp(std::span<const std::uint8_t> jpeg, const std::string& folder, std::size_t bandBytes) {
  JpegRows rows(jpeg);
  Bitmap picture;
  picture.width = rows.width();
  picture.height = rows.height();
  picture.stride = rows.stride();
  const auto header = BmpHeader(picture);
  HiddenFile file(folder, header.size() + picture.size());

  // The decoder hands out rows from the top; the file keeps them from the bottom. Each band
  // of rows is laid out bottom row first and written where it belongs in the file.
  const int bandRows = static_cast<int>(std::clamp<std::size_t>(bandBytes / picture.stride, 1, picture.height));
  MappedBytes band(static_cast<std::size_t>(bandRows) * picture.stride);  // zero-filled: padding stays zero
  std::vector<std::uint8_t*> slots(static_cast<std::size_t>(bandRows));
  for (int top = 0; top < picture.height; top += bandRows) {
    const int count = std::min(bandRows, picture.height - top);
    for (int i = 0; i < count; ++i)
      slots[static_cast<std::size_t>(i)] = band.data() + static_cast<std::size_t>(count - 1 - i) * picture.stride;
    rows.read(slots.data(), count);
    file.write(band.data(), static_cast<std::size_t>(count) * picture.stride,
               header.size() + static_cast<std::size_t>(picture.height - top - count) * picture.stride);
  }
  // The header goes last, which is fine because every write names its own offset. The Bitmap keeps
  // no pixels, only the parked file, which is null after a failure.
  file.write(header.data(), header.size(), 0);
  picture.parked = file.finish();
  return picture;
}

}  // namespace rastelle
