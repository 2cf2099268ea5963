// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pictures/FilePictures.h"

#include <fstream>
#include <vector>

#include "base/Errors.h"
#include "platform/pictures/Bmp.h"
#include "platform/pictures/Depths.h"
#include "platform/pictures/Jpeg.h"
#include "platform/pictures/Png.h"
#include "platform/pictures/Pnm.h"
#include "platform/pictures/PointerFile.h"
#include "platform/pictures/Tiff.h"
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

Picture FilePictures::loadJpegBeside(const std::string& path, const std::string& bmp, int dotsPerInch) {
  auto picture = std::make_shared<Bitmap>(ParkJpegAsBmp(ReadWholeFile(path), FolderOf(bmp), dotsPerInch));
  picture->source = path;
  return picture;
}

void FilePictures::saveBmp(const Bitmap& picture, const std::string& path) {
  if (picture.pixels || picture.source.empty()) return WriteBmpFile(picture, path);
  if (picture.parked && picture.parked->moveTo(path)) return;
  // Parked where it could not be written or cannot be moved from: decode it again here.
  WriteBmpFile(DecodeJpeg(ReadWholeFile(picture.source)), path);
}

Picture FilePictures::loadPage(const std::string& path) {
  const MappedBytes bytes = ReadWholeFile(path);
  return std::make_shared<const Bitmap>(IsPnm(bytes) ? DecodePnm(bytes) : DecodeJpeg(bytes));
}

namespace {

// The page's pixels at the depth asked: decoded again from its JPEG when it was parked.
Bitmap PixelsToWrite(const Bitmap& page, int depth) {
  if (!page.pixels && page.source.empty()) Raise(Err::InvalidCall);
  const Bitmap pixels = page.pixels ? page : DecodeJpeg(ReadWholeFile(page.source));
  return AtDepth(pixels, DepthToWrite(pixels, depth));
}

using PageWriter = void (*)(const Bitmap& page, const std::string& path);
struct FormatWriter {
  ImageFormat format;
  PageWriter write;
};
constexpr FormatWriter kWriters[] = {
    {ImageFormat::Bmp, WriteBmpFile}, {ImageFormat::Png, WritePngFile}, {ImageFormat::Tiff, WriteTiffFile}};

PageWriter WriterOf(ImageFormat format) {
  for (const FormatWriter& writer : kWriters)
    if (writer.format == format) return writer.write;
  Raise(Err::InvalidCall);  // a kept JPEG is the renderer's own file, never written here
}

class TiffBook : public PageBook {
 public:
  TiffBook(const std::string& path, int depth) : file_(path, true), depth_(depth) {}
  void add(const Bitmap& page) override { file_.add(PixelsToWrite(page, depth_)); }
  void close() override { file_.close(); }

 private:
  TiffFile file_;
  int depth_;
};

}  // namespace

void FilePictures::savePage(const Bitmap& page, const std::string& path, const PageOutput& how) {
  const PageWriter write = WriterOf(how.format);
  // A page parked as a bitmap of the depth asked is already written.
  if (how.format == ImageFormat::Bmp && !page.pixels && (how.depth == kDepthAsItComes || how.depth == page.bits))
    return saveBmp(page, path);
  write(PixelsToWrite(page, how.depth), path);
}

std::unique_ptr<PageBook> FilePictures::openBook(const std::string& path, const PageOutput& how) {
  if (how.format != ImageFormat::Tiff) Raise(Err::InvalidCall);
  return std::make_unique<TiffBook>(path, how.depth);
}

}  // namespace rastelle
