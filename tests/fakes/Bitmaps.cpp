// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes/Bitmaps.h"

#include "fakes/Fixtures.h"

namespace rastelle::test {

BmpInfo ReadBmp(const std::string& path) {
  const std::string b = ReadFile(path);
  BmpInfo info;
  // Reads four bytes at `at` as a little-endian unsigned number, with no bounds check, so every
  // call must come after the size test below.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
  };
  // A file shorter than the 54-byte file and info headers, not starting with "BM", or whose info
  // header is not 40 bytes returns with valid false; the short-circuit keeps u32(14) from reading
  // past a short file.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || u32(14) != 40) return info;
  info.fileSize = u32(2);
  info.dataOffset = u32(10);
  info.width = static_cast<int>(u32(18));
  info.height = static_cast<int>(u32(22));
  info.bits = static_cast<unsigned char>(b[28]) | static_cast<unsigned char>(b[29]) << 8;
  info.compression = u32(30);
  info.imageSize = u32(34);
  info.pixelsPerMetreX = u32(38);
  info.pixelsPerMetreY = u32(42);
  info.coloursUsed = u32(46);
  // An offset inside the headers or past the end leaves palette and pixels empty, so the assigns
  // never read outside b.
  if (info.dataOffset < 54 || info.dataOffset > b.size()) return info;
  info.palette.assign(b.begin() + 54, b.begin() + info.dataOffset);
  info.pixels.assign(b.begin() + info.dataOffset, b.end());
  // Bytes per row rounded up to a multiple of four: width 3 at 24 bits gives (72 + 31) / 32 * 4 =
  // 12, nine of pixels and three of padding.
  const std::size_t stride = (static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.bits) + 31) / 32 * 4;
  // The palette must hold coloursUsed entries, or 2^bits below 24 bits (8 bits: 1024 bytes), or
  // none.
  info.valid = info.fileSize == b.size() && info.pixels.size() == stride * static_cast<std::size_t>(info.height) &&
               info.palette.size() == 4 * std::size_t{info.coloursUsed ? info.coloursUsed
                                                        : info.bits < 24 ? 1u << info.bits
                                                                         : 0u};
  return info;
}

}  // namespace rastelle::test
