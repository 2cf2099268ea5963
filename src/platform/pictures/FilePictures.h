// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Pictures.h"

namespace rastelle {

// Pictures read from files with the program's own decoders.
class FilePictures : public Pictures {
 public:
  PointerPicture loadPointer(const std::string& path) override;
  PointerPicture applicationIcon() override;
  // Decodes the whole file into bottom-up BGR rows in memory.
  Picture loadJpeg(const std::string& path) override;
  // Decodes into a hidden BMP in the folder of `bmp`, keeping no pixels. `path` is kept as the
  // source, so saveBmp can decode again.
  Picture loadJpegBeside(const std::string& path, const std::string& bmp, int dotsPerInch = 0) override;
  // Writes pixels when present, else moves the parked file, else decodes the source again.
  void saveBmp(const Bitmap& picture, const std::string& path) override;
  Picture loadPage(const std::string& path) override;
  Picture loadShapedPage(const std::string& path, const PageShape& shape, int dotsPerInch = 0) override;
  // Refuses JPEG output and kSmallestDepth. Writes the page beside `target` in how.format, and its
  // pixels stay in `path`.
  Picture loadPageBeside(const std::string& path, const std::string& target, const PageOutput& how,
                         int dotsPerInch = 0) override;
  Picture pageToRead(const std::string& path, int dotsPerInch = 0) override;
  void savePage(const Bitmap& page, const std::string& path, const PageOutput& how) override;
  std::unique_ptr<PageBook> openBook(const std::string& path, const PageOutput& how) override;
};

}  // namespace rastelle
