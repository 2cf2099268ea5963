#include "platform/pictures/FilePictures.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Errors.h"
#include "platform/pictures/JpegBmp.h"
#include "platform/pictures/PointerFile.h"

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

void FilePictures::saveBmp(const Bitmap& picture, const std::string& path) { WriteBmpFile(picture, path); }

}  // namespace rastelle
