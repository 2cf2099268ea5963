// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pictures/FilePictures.h"

#include <fstream>
#include <vector>

#include "base/Errors.h"
#include "platform/pictures/Bmp.h"
#include "platform/pictures/Jpeg.h"
#include "platform/pictures/PointerFile.h"
#include "platform/posix/HiddenFiles.h"
#include "platform/posix/MappedBytes.h"
#include "platform/posix/PathParts.h"

namespace rastelle {

std::span<const std::uint8_t> ApplicationIconBytes();  // generated from rastelle.ico by the build

namespace {
constexpr std::streamsize kMaxPointerFileSize = 1 << 20;
}

PointerPicture FilePictures::loadPointer(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Raise(Err::FileNotFound);
  std::vector<std::uint8_t> bytes;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (static_cast<std::streamsize>(bytes.size()) > kMaxPointerFileSize) Raise(Err::InvalidPicture);
  }
  return std::make_shared<const PointerImage>(DecodePointerFile(bytes));
}

PointerPicture FilePictures::applicationIcon() {
  static const PointerPicture icon = std::make_shared<const PointerImage>(DecodePointerFile(ApplicationIconBytes()));
  return icon;
}

Picture FilePictures::loadJpeg(const std::string& path) {
  return std::make_shared<const Bitmap>(DecodeJpeg(ReadWholeFile(path)));
}

Picture FilePictures::loadJpegBeside(const std::string& path, const std::string& bmp) {
  auto picture = std::make_shared<Bitmap>(ParkJpegAsBmp(ReadWholeFile(path), FolderOf(bmp)));
  picture->source = path;
  return picture;
}

void FilePictures::saveBmp(const Bitmap& picture, const std::string& path) {
  if (picture.pixels || picture.source.empty()) return WriteBmpFile(picture, path);
  if (picture.parked && picture.parked->moveTo(path)) return;
  // Parked where it could not be written or cannot be moved from: decode it again here.
  WriteBmpFile(DecodeJpeg(ReadWholeFile(picture.source)), path);
}

// Not yet written: the formats beyond the bitmap.
Picture FilePictures::loadPage(const std::string& path) { return loadJpeg(path); }
void FilePictures::savePage(const Bitmap&, const std::string&, const PageOutput&) { Raise(Err::InvalidCall); }
std::unique_ptr<PageBook> FilePictures::openBook(const std::string&, const PageOutput&) {
  Raise(Err::InvalidCall);
}

}  // namespace rastelle
