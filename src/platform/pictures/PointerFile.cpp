// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pictures/PointerFile.h"

#include <algorithm>

#include "base/Errors.h"

namespace rastelle {

namespace {

struct Reader {
  std::span<const std::uint8_t> bytes;
  void need(std::size_t offset, std::size_t count) const {
    if (offset > bytes.size() || count > bytes.size() - offset) Raise(Err::InvalidPicture);
  }
  std::uint32_t u8(std::size_t at) const { return need(at, 1), bytes[at]; }
  std::uint32_t u16(std::size_t at) const { return need(at, 2), bytes[at] | bytes[at + 1] << 8; }
  std::uint32_t u32(std::size_t at) const {
    need(at, 4);
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
  }
};

struct Entry {
  int width, height, hotX, hotY;
  std::uint32_t size, offset;
};

constexpr int kMaxSide = 256;

PointerImage DecodeDib(const Reader& file, const Entry& entry) {
  Reader r{file.bytes.subspan(std::min<std::size_t>(entry.offset, file.bytes.size()))};
  r.need(0, entry.size);
  r = Reader{r.bytes.first(entry.size)};
  const std::uint32_t headerSize = r.u32(0);
  if (headerSize < 40) Raise(Err::InvalidPicture);  // PNG-compressed and OS/2 images are not read
  const std::int32_t width = static_cast<std::int32_t>(r.u32(4));
  const std::int32_t doubleHeight = static_cast<std::int32_t>(r.u32(8));
  const int bits = static_cast<int>(r.u16(14));
  if (r.u32(16) != 0) Raise(Err::InvalidPicture);  // compressed
  const int height = doubleHeight / 2;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) Raise(Err::InvalidPicture);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) Raise(Err::InvalidPicture);

  std::size_t paletteCount = 0;
  if (bits <= 8) {
    std::uint32_t used = r.u32(32);
    paletteCount = used ? std::min<std::uint32_t>(used, 1u << bits) : (1u << bits);
  }
  const std::size_t paletteAt = headerSize;
  const std::size_t xorAt = paletteAt + 4 * paletteCount;
  const std::size_t xorStride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  const std::size_t andAt = xorAt + xorStride * height;
  const std::size_t andStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  r.need(xorAt, xorStride * height);
  const bool hasMask = andAt + andStride * height <= r.bytes.size();

  PointerImage image;
  image.width = width;
  image.height = height;
  image.hotX = std::clamp(entry.hotX, 0, width - 1);
  image.hotY = std::clamp(entry.hotY, 0, height - 1);
  image.argb.resize(static_cast<std::size_t>(width) * height);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    const std::size_t row = xorAt + xorStride * (height - 1 - y);  // rows are stored bottom-up
    for (int x = 0; x < width; ++x) {
      std::uint32_t argb = 0;
      if (bits == 32) {
        argb = r.u32(row + 4 * x);
        anyAlpha = anyAlpha || (argb >> 24) != 0;
      } else if (bits == 24) {
        std::size_t at = row + 3 * x;
        argb = 0xFF000000u | r.u8(at + 2) << 16 | r.u8(at + 1) << 8 | r.u8(at);
      } else {
        std::size_t bitIndex = static_cast<std::size_t>(x) * bits;
        std::uint32_t byte = r.u8(row + bitIndex / 8);
        std::uint32_t index = (byte >> (8 - bits - bitIndex % 8)) & ((1u << bits) - 1);
        if (index >= paletteCount) Raise(Err::InvalidPicture);
        argb = 0xFF000000u | (r.u32(paletteAt + 4 * index) & 0xFFFFFFu);
      }
      image.argb[static_cast<std::size_t>(y) * width + x] = argb;
    }
  }
  // Without an alpha channel the AND mask says which pixels are transparent.
  if (!anyAlpha) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        auto& px = image.argb[static_cast<std::size_t>(y) * width + x];
        px |= 0xFF000000u;
        if (!hasMask) continue;
        std::uint32_t byte = r.u8(andAt + andStride * (height - 1 - y) + x / 8);
        if (byte & (0x80u >> (x % 8))) px = 0;
      }
    }
  }
  return image;
}

}  // namespace

PointerImage DecodePointerFile(std::span<const std::uint8_t> bytes) {
  Reader r{bytes};
  if (bytes.size() < 6 || r.u16(0) != 0) Raise(Err::InvalidPicture);
  const std::uint32_t type = r.u16(2);
  const std::uint32_t count = r.u16(4);
  if ((type != 1 && type != 2) || count == 0) Raise(Err::InvalidPicture);

  const Entry* best = nullptr;
  std::vector<Entry> entries;
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t at = 6 + 16 * static_cast<std::size_t>(i);
    Entry e{static_cast<int>(r.u8(at) ? r.u8(at) : 256), static_cast<int>(r.u8(at + 1) ? r.u8(at + 1) : 256),
            type == 2 ? static_cast<int>(r.u16(at + 4)) : 0, type == 2 ? static_cast<int>(r.u16(at + 6)) : 0,
            r.u32(at + 8), r.u32(at + 12)};
    entries.push_back(e);
  }
  for (const Entry& e : entries)
    if (!best || e.width * e.height > best->width * best->height) best = &e;
  return DecodeDib(r, *best);
}

}  // namespace rastelle
