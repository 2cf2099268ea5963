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

enum class ImageFormat { Bmp, Png, Tiff, Jpeg };

// A decoded page: rows bottom row first, each padded to 4 bytes, exactly the pixel block of
// a Windows bitmap of its depth: 24 bits (blue, green, red), 8 bits (grey level), or 1 bit
// (most significant bit first, a set bit white).
struct Bitmap {
  int width = 0;
  int height = 0;
  int bits = 24;
  int dotsPerInch = 0;  // the resolution the page was rendered at; 0 when not known
  std::size_t stride = 0;
  const std::uint8_t* pixels = nullptr;  // stride * height bytes, kept alive by `storage`
  std::shared_ptr<const void> storage;
  // Or no pixels in memory: a finished file of the page at its depth already written beside
  // its destination (see Pictures::loadJpegBeside, loadPageBeside), in that format, and the
  // page image it was read from.
  std::shared_ptr<ParkedFile> parked;
  ImageFormat parkedAs = ImageFormat::Bmp;
  std::string source;
  std::size_t size() const { return stride * static_cast<std::size_t>(height); }
};

using Picture = std::shared_ptr<const Bitmap>;

// The depth of a written page: as it comes (a grey page 8 bits, any other 24), 24, 8 or 1
// bits, or the smallest of 1, 8 and 24 that holds the page's pixels exactly.
inline constexpr int kDepthAsItComes = 0;
inline constexpr int kSmallestDepth = -1;

struct PageOutput {
  ImageFormat format = ImageFormat::Bmp;
  int depth = kDepthAsItComes;
  bool operator==(const PageOutput&) const = default;
};

// The pages of one document written into one file (a multi-page TIFF), each page added as
// it comes and none held back: memory does not grow with the document.
class PageBook {
 public:
  virtual ~PageBook() = default;
  // Raises the write's failure; the book is then abandoned.
  virtual void add(const Bitmap& page) = 0;
  // Moves the finished file into place. A book never closed leaves nothing behind.
  virtual void close() = 0;
};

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
  // A JPEG that does not say its resolution is taken to have `dotsPerInch`.
  virtual Picture loadJpegBeside(const std::string& path, const std::string& bmp, int dotsPerInch = 0) = 0;
  // Writes an uncompressed Windows bitmap of the picture's depth, replacing the file. A write
  // that fails leaves no part of the new file behind.
  virtual void saveBmp(const Bitmap& picture, const std::string& path) = 0;

  // A page image a renderer left, whole in memory: a JPEG (as loadJpeg), or a lossless page
  // as a portable bitmap, grey map or pixmap (binary: P4, P5, P6), which comes as 1, 8 or
  // 24 bits. 481 "Invalid picture" (with the reason) for anything else.
  virtual Picture loadPage(const std::string& path) = 0;
  // As loadPage, but the page goes a band of rows at a time, in the format and depth asked
  // (a fixed one: the smallest exact depth needs the whole page), into a hidden file in the
  // folder of `target`, never whole in memory; savePage then only moves it into place. A page
  // image that does not say its resolution is taken to have `dotsPerInch`. Safe to call from
  // several threads at once.
  virtual Picture loadPageBeside(const std::string& path, const std::string& target, const PageOutput& how,
                                 int dotsPerInch = 0) = 0;
  // A page image read only as it goes into a book (PageBook::add), never whole in memory; its
  // header is read and checked now, as loadPage would.
  virtual Picture pageToRead(const std::string& path, int dotsPerInch = 0) = 0;
  // Writes the page in the format and depth asked for, replacing the file, as saveBmp does.
  // ImageFormat::Jpeg is not written here: a kept JPEG is the renderer's own file.
  virtual void savePage(const Bitmap& page, const std::string& path, const PageOutput& how) = 0;
  // A multi-page file at `path` (ImageFormat::Tiff), finished by PageBook::close.
  virtual std::unique_ptr<PageBook> openBook(const std::string& path, const PageOutput& how) = 0;
};

}  // namespace rastelle
