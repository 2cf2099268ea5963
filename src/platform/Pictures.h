// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading pictures from files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pages/Bitmap.h"
#include "pages/Fit.h"
#include "platform/PointerImage.h"

namespace rastelle {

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
  // As loadPage, then fitted to a box and turned as `shape` says. A page image that does not
  // say its resolution is taken to have `dotsPerInch`.
  virtual Picture loadShapedPage(const std::string& path, const PageShape& shape, int dotsPerInch = 0) = 0;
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
  // Writes the page in the format and depth asked for, replacing the file, as saveBmp does;
  // a JPEG at the quality asked (a page kept as the renderer's JPEG is never written here).
  virtual void savePage(const Bitmap& page, const std::string& path, const PageOutput& how) = 0;
  // A multi-page file at `path` (ImageFormat::Tiff), finished by PageBook::close.
  virtual std::unique_ptr<PageBook> openBook(const std::string& path, const PageOutput& how) = 0;
};

}  // namespace rastelle
