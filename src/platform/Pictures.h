// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading pictures from files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PointerImage.h"

namespace rastelle {

class ParkedFile;

// A decoded page: 24-bit BGR rows, bottom row first, each padded to 4 bytes: exactly the
// pixel block of a Windows bitmap.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  const std::uint8_t* pixels = nullptr;  // stride * height bytes, kept alive by `storage`
  std::shared_ptr<const void> storage;
  // Or no pixels in memory: a finished bitmap file already written beside its destination
  // (see Pictures::loadJpegBeside), and the JPEG it was decoded from.
  std::shared_ptr<ParkedFile> parked;
  std::string source;
  std::size_t size() const { return stride * static_cast<std::size_t>(height); }
};

using Picture = std::shared_ptr<const Bitmap>;

class Pictures {
 public:
  virtual ~Pictures() = default;
  // A cursor (.cur) or icon (.ico) file as a pointer picture; 481 "Invalid picture" for
  // anything else, 53 "File not found" when it cannot be read.
  virtual PointerPicture loadPointer(const std::string& path) = 0;
  // The program's own icon.
  virtual PointerPicture applicationIcon() = 0;
  // A JPEG file decoded; 481 "Invalid picture" (with the decoder's reason) when it is not one.
  // Safe to call from several threads at once.
  virtual Picture loadJpeg(const std::string& path) = 0;
  // As loadJpeg (and as safe from several threads), but the page goes a band of rows at a
  // time into a hidden bitmap file in the folder of `bmp`, never whole in memory; saveBmp
  // then only moves it into place.
  virtual Picture loadJpegBeside(const std::string& path, const std::string& bmp) = 0;
  // Writes an uncompressed 24-bit Windows bitmap, replacing the file. A write that fails
  // leaves no part of the new file behind.
  virtual void saveBmp(const Bitmap& picture, const std::string& path) = 0;
};

}  // namespace rastelle
