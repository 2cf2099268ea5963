// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pictures/FilePictures.h"

#include <fstream>
#include <optional>
#include <vector>

#include "base/Errors.h"
#include "pages/Bmp.h"
#include "pages/Depths.h"
#include "pages/Jpeg.h"
#include "pages/PageFile.h"
#include "pages/PageRows.h"
#include "pages/Png.h"
#include "pages/Tiff.h"
#include "pages/Turns.h"
#include "platform/pictures/PointerFile.h"
#include "sys/WriteThenRename.h"
#include "sys/MappedBytes.h"
#include "sys/PathParts.h"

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
  return std::make_shared<const Bitmap>(DecodePageImage(bytes));
}

namespace {

// The rows of a page image at the depth asked (kDepthAsItComes or a fixed one), with the
// resolution it says or else `dotsPerInch`.
std::unique_ptr<PageRows> RowsToWrite(std::span<const std::uint8_t> bytes, const PageOutput& how, int dotsPerInch) {
  std::unique_ptr<PageRows> rows = RowsOfImage(bytes);
  if (rows->dotsPerInch() == 0) rows->setDotsPerInch(dotsPerInch);
  const int bits = how.depth == kDepthAsItComes ? rows->bits() : how.depth;
  return RowsAtDepth(std::move(rows), bits, how.oneBit);
}

// The page's pixels at the depth asked: decoded again from its page image when it was parked
// or left to be read.
Bitmap PixelsToWrite(const Bitmap& page, const PageOutput& how) {
  if (!page.pixels && page.source.empty()) Raise(Err::InvalidCall);
  Bitmap pixels = page;
  if (!page.pixels) {
    const MappedBytes bytes = ReadWholeFile(page.source);
    pixels = DecodePageImage(bytes);
    if (pixels.dotsPerInch == 0) pixels.dotsPerInch = page.dotsPerInch;
  }
  return AtDepth(pixels, DepthToWrite(pixels, how.depth), how.oneBit);
}

using PageWriter = void (*)(const Bitmap& page, const std::string& path);
using PageParker = std::shared_ptr<ParkedFile> (*)(PageRows& rows, const std::string& path);
struct FormatWriter {
  ImageFormat format;
  PageWriter write;
  PageParker park;
};

std::shared_ptr<ParkedFile> ParkBmpBeside(PageRows& rows, const std::string& path) {
  return ParkBmp(rows, FolderOf(path));
}
// A file that cannot be made is no failure here: the page is then written the ordinary way,
// which says why.
std::shared_ptr<ParkedFile> ParkPng(PageRows& rows, const std::string& path) {
  std::optional<PageFile> file;
  try {
    file.emplace(path);
  } catch (const Failure&) {
    return nullptr;
  }
  WritePng(rows, *file);
  return file->park();
}
std::shared_ptr<ParkedFile> ParkTiff(PageRows& rows, const std::string& path) {
  std::optional<TiffFile> tiff;
  try {
    tiff.emplace(path, false);
  } catch (const Failure&) {
    return nullptr;
  }
  tiff->add(rows);
  return tiff->park();
}

constexpr FormatWriter kWriters[] = {{ImageFormat::Bmp, WriteBmpFile, ParkBmpBeside},
                                     {ImageFormat::Png, WritePngFile, ParkPng},
                                     {ImageFormat::Tiff, WriteTiffFile, ParkTiff}};

const FormatWriter& WriterOf(ImageFormat format) {
  for (const FormatWriter& writer : kWriters)
    if (writer.format == format) return writer;
  Raise(Err::InvalidCall);  // a kept JPEG is the renderer's own file, never written here
}

// A page known by its size and depth, its pixels left in the page image at `source`.
std::shared_ptr<Bitmap> PageWithoutPixels(const PageRows& rows, const std::string& source) {
  auto page = std::make_shared<Bitmap>();
  page->width = rows.width();
  page->height = rows.height();
  page->bits = rows.bits();
  page->dotsPerInch = rows.dotsPerInch();
  page->source = source;
  return page;
}

class TiffBook : public PageBook {
 public:
  TiffBook(const std::string& path, const PageOutput& how) : file_(path, true), how_(how) {}
  void add(const Bitmap& page) override {
    if (page.pixels || how_.depth == kSmallestDepth) return file_.add(PixelsToWrite(page, how_));
    const MappedBytes bytes = ReadWholeFile(page.source);
    file_.add(*RowsToWrite(bytes, how_, page.dotsPerInch));
  }
  void close() override { file_.close(); }

 private:
  TiffFile file_;
  PageOutput how_;
};

}  // namespace

Picture FilePictures::loadShapedPage(const std::string& path, const PageShape& shape, int dotsPerInch) {
  Bitmap page = DecodePageImage(ReadWholeFile(path));
  if (page.dotsPerInch == 0) page.dotsPerInch = dotsPerInch;
  return std::make_shared<const Bitmap>(Shaped(page, shape));
}

Picture FilePictures::loadPageBeside(const std::string& path, const std::string& target, const PageOutput& how,
                                     int dotsPerInch) {
  const FormatWriter& writer = WriterOf(how.format);
  if (how.depth == kSmallestDepth) Raise(Err::InvalidCall);
  const MappedBytes bytes = ReadWholeFile(path);
  const std::unique_ptr<PageRows> rows = RowsToWrite(bytes, how, dotsPerInch);
  const std::shared_ptr<Bitmap> page = PageWithoutPixels(*rows, path);
  page->parked = writer.park(*rows, target);
  page->parkedAs = how.format;
  return page;
}

Picture FilePictures::pageToRead(const std::string& path, int dotsPerInch) {
  const MappedBytes bytes = ReadWholeFile(path);
  const std::unique_ptr<PageRows> rows = RowsOfImage(bytes);
  if (rows->dotsPerInch() == 0) rows->setDotsPerInch(dotsPerInch);
  return PageWithoutPixels(*rows, path);
}

void FilePictures::savePage(const Bitmap& page, const std::string& path, const PageOutput& how) {
  if (how.format == ImageFormat::Jpeg) return WriteJpegFile(PixelsToWrite(page, how), path, how.quality);
  const FormatWriter& writer = WriterOf(how.format);
  // A page parked in the format and depth asked is already written; one that could not be
  // parked, or moved from where it was, is read again and written here.
  const bool parked =
      page.parked && page.parkedAs == how.format && (how.depth == kDepthAsItComes || how.depth == page.bits);
  if (!page.pixels && parked && page.parked->moveTo(path)) return;
  writer.write(PixelsToWrite(page, how), path);
}

std::unique_ptr<PageBook> FilePictures::openBook(const std::string& path, const PageOutput& how) {
  if (how.format != ImageFormat::Tiff) Raise(Err::InvalidCall);
  return std::make_unique<TiffBook>(path, how);
}

}  // namespace rastelle
