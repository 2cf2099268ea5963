// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pictures/PointerFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Errors.h"

namespace rastelle {

namespace {

constexpr int kMaxSide = 256;

// The file's directory is read here, for what the image reader keeps to itself: how many
// images there are, which is the largest, and where a cursor's hot spot lies.
struct DirectoryEntry {
  int width, height, hotX, hotY;
};

class Directory {
 public:
  explicit Directory(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    if (bytes.size() < 6 || u16(0) != 0) Raise(Err::InvalidPicture);
    const std::uint32_t type = u16(2);
    const std::size_t count = u16(4);
    if ((type != 1 && type != 2) || count == 0 || bytes.size() < 6 + 16 * count) Raise(Err::InvalidPicture);
    const bool cursor = type == 2;
    for (std::size_t at = 6; at < 6 + 16 * count; at += 16) {
      const auto side = [&](std::size_t byte) { return bytes_[byte] ? int{bytes_[byte]} : 256; };
      entries_.push_back({side(at), side(at + 1), cursor ? int(u16(at + 4)) : 0, cursor ? int(u16(at + 6)) : 0});
    }
  }

  int largest() const {
    const auto area = [](const DirectoryEntry& e) { return e.width * e.height; };
    return static_cast<int>(std::max_element(entries_.begin(), entries_.end(),
                                             [&](const auto& a, const auto& b) { return area(a) < area(b); }) -
                            entries_.begin());
  }
  const DirectoryEntry& operator[](int index) const { return entries_[static_cast<std::size_t>(index)]; }

 private:
  std::uint32_t u16(std::size_t at) const { return bytes_[at] | bytes_[at + 1] << 8; }
  std::span<const std::uint8_t> bytes_;
  std::vector<DirectoryEntry> entries_;
};

QImage ReadImage(std::span<const std::uint8_t> bytes, int index) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  if (!reader.jumpToImage(index)) Raise(Err::InvalidPicture);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide) Raise(Err::InvalidPicture);
  QImage image = reader.read();
  if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) Raise(Err::InvalidPicture);
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

PointerImage DecodePointerFile(std::span<const std::uint8_t> bytes) {
  const Directory directory(bytes);
  const int index = directory.largest();
  const QImage image = ReadImage(bytes, index);
  PointerImage pointer;
  pointer.width = image.width();
  pointer.height = image.height();
  pointer.hotX = std::clamp(directory[index].hotX, 0, pointer.width - 1);
  pointer.hotY = std::clamp(directory[index].hotY, 0, pointer.height - 1);
  pointer.argb.resize(static_cast<std::size_t>(pointer.width) * pointer.height);
  for (int y = 0; y < pointer.height; ++y)
    std::memcpy(pointer.argb.data() + static_cast<std::size_t>(y) * pointer.width, image.constScanLine(y),
                static_cast<std::size_t>(pointer.width) * 4);
  return pointer;
}

}  // namespace rastelle
