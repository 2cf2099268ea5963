// SPDX-License-Identifier: GPL-3.0-or-later
// A cursor or icon file is a directory of images, each a PNG file or a Windows bitmap without
// its file header (a DIB) whose height counts two pictures: the colours, then a 1-bit mask
// whose set bits are transparent. Both are read here with the program's own code and
// libpng, so that a program without a window needs no toolkit image library to load one.

#include "platform/pictures/PointerFile.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Errors.h"

namespace rastelle {

namespace {

constexpr int kMaxSide = 256;
constexpr std::size_t kDirectoryEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;  // the smallest DIB header
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Little-endian reads that fail as an invalid picture past the end.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t u8(std::size_t at) const { return need(at, 1)[0]; }
  std::uint32_t u16(std::size_t at) const {
    const std::uint8_t* p = need(at, 2);
    return p[0] | p[1] << 8;
  }
  std::uint32_t u32(std::size_t at) const {
    const std::uint8_t* p = need(at, 4);
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  std::span<const std::uint8_t> part(std::size_t at, std::size_t size) const { return {need(at, size), size}; }
  std::size_t size() const { return bytes_.size(); }

 private:
  const std::uint8_t* need(std::size_t at, std::size_t size) const {
    if (at > bytes_.size() || size > bytes_.size() - at) Raise(Err::InvalidPicture);
    return bytes_.data() + at;
  }
  std::span<const std::uint8_t> bytes_;
};

// One image of the directory: its size as the directory says (0 stands for 256), a cursor's
// hot spot, and where its bytes begin.
struct DirectoryEntry {
  int width, height, hotX, hotY;
  std::size_t offset;
};

std::vector<DirectoryEntry> ReadDirectory(const Bytes& file) {
  if (file.size() < 6 || file.u16(0) != 0) Raise(Err::InvalidPicture);
  const std::uint32_t type = file.u16(2);
  const std::size_t count = file.u16(4);
  if ((type != 1 && type != 2) || count == 0) Raise(Err::InvalidPicture);
  const bool cursor = type == 2;
  std::vector<DirectoryEntry> entries;
  for (std::size_t i = 0, at = 6; i < count; ++i, at += kDirectoryEntrySize) {
    const auto side = [&](std::size_t byte) { return file.u8(byte) ? static_cast<int>(file.u8(byte)) : 256; };
    entries.push_back({side(at), side(at + 1), cursor ? static_cast<int>(file.u16(at + 4)) : 0,
                       cursor ? static_cast<int>(file.u16(at + 6)) : 0, file.u32(at + 12)});
  }
  return entries;
}

const DirectoryEntry& Largest(const std::vector<DirectoryEntry>& entries) {
  return *std::max_element(entries.begin(), entries.end(),
                           [](const auto& a, const auto& b) { return a.width * a.height < b.width * b.height; });
}

bool IsPng(std::span<const std::uint8_t> image) {
  return image.size() >= sizeof kPngSignature && std::memcmp(image.data(), kPngSignature, sizeof kPngSignature) == 0;
}

void CheckSides(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) Raise(Err::InvalidPicture);
}

PointerImage ReadPng(std::span<const std::uint8_t> image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, image.data(), image.size())) Raise(Err::InvalidPicture);
  if (png.width < 1 || png.height < 1 || png.width > kMaxSide || png.height > kMaxSide) {
    png_image_free(&png);
    Raise(Err::InvalidPicture);
  }
  PointerImage pointer;
  pointer.width = static_cast<int>(png.width);
  pointer.height = static_cast<int>(png.height);
  pointer.argb.resize(static_cast<std::size_t>(pointer.width) * pointer.height);
  png.format = PNG_FORMAT_BGRA;  // in memory, a little-endian 0xAARRGGBB
  if (!png_image_finish_read(&png, nullptr, pointer.argb.data(), 0, nullptr)) Raise(Err::InvalidPicture);
  return pointer;
}

// The colours of a bitmap of 1, 4 or 8 bits a pixel, from the palette after its header: as
// many as the header says it uses, or all its depth can index. An index past them is black.
std::vector<std::uint32_t> ReadPalette(const Bytes& dib, std::size_t headerSize, int bits, std::size_t* used) {
  const std::size_t most = std::size_t{1} << bits;
  *used = dib.u32(32);
  if (*used == 0 || *used > most) *used = most;
  std::vector<std::uint32_t> palette(most, 0xFF000000u);
  for (std::size_t i = 0; i < *used; ++i) palette[i] = 0xFF000000u | (dib.u32(headerSize + 4 * i) & 0xFFFFFFu);
  return palette;
}

std::size_t RowBytes(int width, int bits) { return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4; }

PointerImage ReadBitmap(const Bytes& dib) {
  const std::size_t headerSize = dib.u32(0);
  if (headerSize < kInfoHeaderSize) Raise(Err::InvalidPicture);
  const auto width = static_cast<std::int32_t>(dib.u32(4));
  const auto doubleHeight = static_cast<std::int32_t>(dib.u32(8));  // the colours and the mask
  const int bits = static_cast<int>(dib.u16(14));
  const std::uint32_t compression = dib.u32(16);
  if (compression != 0 || doubleHeight <= 0 || doubleHeight % 2 != 0) Raise(Err::InvalidPicture);
  const int height = doubleHeight / 2;
  CheckSides(width, height);
  const bool paletted = bits == 1 || bits == 4 || bits == 8;
  if (!paletted && bits != 24 && bits != 32) Raise(Err::InvalidPicture);
  std::size_t paletteSize = 0;
  const std::vector<std::uint32_t> palette =
      paletted ? ReadPalette(dib, headerSize, bits, &paletteSize) : std::vector<std::uint32_t>{};
  const std::size_t colours = headerSize + 4 * paletteSize;
  const std::size_t colourRow = RowBytes(width, bits), maskRow = RowBytes(width, 1);
  const std::size_t mask = colours + colourRow * height;
  dib.part(colours, colourRow * height + maskRow * height);  // all there, or not a picture

  PointerImage pointer;
  pointer.width = width;
  pointer.height = height;
  pointer.argb.resize(static_cast<std::size_t>(width) * height);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    const std::size_t row = colours + colourRow * static_cast<std::size_t>(height - 1 - y);  // bottom row first
    for (int x = 0; x < width; ++x) {
      std::uint32_t argb;
      if (paletted) {
        const std::size_t bit = static_cast<std::size_t>(x) * bits;
        const std::uint32_t index = (dib.u8(row + bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        argb = palette[index];
      } else if (bits == 24) {
        argb = 0xFF000000u | dib.u8(row + 3 * x) | dib.u8(row + 3 * x + 1) << 8 | dib.u8(row + 3 * x + 2) << 16;
      } else {
        argb = dib.u32(row + 4 * static_cast<std::size_t>(x));
        anyAlpha = anyAlpha || (argb >> 24) != 0;
      }
      pointer.argb[static_cast<std::size_t>(y) * width + x] = argb;
    }
  }
  // A 32-bit picture with an alpha channel says its own transparency; any other takes the mask.
  if (bits == 32 && anyAlpha) return pointer;
  for (int y = 0; y < height; ++y) {
    const std::size_t row = mask + maskRow * static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t& pixel = pointer.argb[static_cast<std::size_t>(y) * width + x];
      const bool transparent = (dib.u8(row + x / 8) >> (7 - x % 8)) & 1;
      pixel = transparent ? 0u : (pixel | 0xFF000000u);
    }
  }
  return pointer;
}

}  // namespace

PointerImage DecodePointerFile(std::span<const std::uint8_t> bytes) {
  const Bytes file(bytes);
  const std::vector<DirectoryEntry> entries = ReadDirectory(file);
  const DirectoryEntry& entry = Largest(entries);
  // The size the directory gives an image is often wrong: it is read up to the end of the file.
  if (entry.offset >= file.size()) Raise(Err::InvalidPicture);
  const std::span<const std::uint8_t> image = file.part(entry.offset, file.size() - entry.offset);
  PointerImage pointer = IsPng(image) ? ReadPng(image) : ReadBitmap(Bytes(image));
  pointer.hotX = std::clamp(entry.hotX, 0, pointer.width - 1);
  pointer.hotY = std::clamp(entry.hotY, 0, pointer.height - 1);
  return pointer;
}

}  // namespace rastelle
