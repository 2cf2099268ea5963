// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pages of a PDF rendered to pixels (poppler).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/PageLook.h"

namespace rastelle {

// Pages above this many pixels are refused instead of exhausting memory: a Letter page at
// 1152 dpi is 124 million, the limit 200 million.
inline constexpr double kMaxRenderPixels = 200e6;

struct RenderedPage {
  int width = 0;
  int height = 0;
  int pitch = 0;
  const std::uint8_t* rgb = nullptr;     // three bytes a pixel (red, green, blue), top row first
  const std::uint8_t* alpha = nullptr;   // on a transparent ground: a byte a pixel, `width` a row
  std::shared_ptr<const void> storage;  // keeps `rgb` alive: the renderer's own image, not a copy
};

// Poppler's messages about the documents it reads go to the standard error output from now
// on, instead of nowhere.
void ShowPopplerMessages();

// The version of poppler that draws the pages.
std::string PopplerVersion();

// Sets up what poppler sets up once a process (its global state, the font configuration and
// a standard font), so that the first document does not wait for it.
void PreparePoppler();

// Widths and heights in points (1/72 inch).
struct PageBoxes {
  std::pair<double, double> crop, media;
};

class PdfPages {
 public:
  // Fails with 53 for a missing file, and with a clear description for a file that is no
  // readable PDF, needs a password (kNeedsPassword) or does not open with the one given
  // (kWrongPassword).
  static std::unique_ptr<PdfPages> Open(const std::string& path, const std::string& password = {});
  ~PdfPages();

  int count() const;
  const std::string& path() const;
  // A page's width and height in points (1/72 inch), as it is shown; pages count from 1.
  std::pair<double, double> pageSize(int page) const;
  // The page's crop box (which the page is rendered within) and media box (which Ghostscript
  // draws), as shown: zero for a page that cannot be read. A crop box of no area inside the
  // media box counts as absent: the media box then.
  PageBoxes pageBoxes(int page) const;
  // The width and height in points as shown of the box drawn when `box` is asked (AsDrawn: the
  // crop box): the box PDF puts in place of one the page lacks, or has of no area (ChooseBox);
  // zero for a page that cannot be read.
  std::pair<double, double> boxSize(int page, PageBox box) const;
  // The box drawn when `box` is asked, on the page as it lies in the file (not turned).
  BoxToDraw boxToDraw(int page, PageBox box) const;
  // How the pages render from now on: the box that makes the picture (AsDrawn: the crop box)
  // and, with a transparent ground, an alpha channel where the page paints nothing.
  void setLook(const PageLook& look);
  const PageLook& look() const;
  // The bytes rendering the page takes at its peak: poppler's picture with its alpha plane
  // and the copy it hands over (saving it as a JPEG takes less). Fails as render does.
  std::uint64_t renderBytes(int page, double dotsPerInch) const;
  // Page counts from 1. Fails for a page beyond the end and for a resolution that is not
  // positive or would make the page larger than kMaxRenderPixels; with std::bad_alloc when
  // memory ran out before the page could have the size it should.
  RenderedPage render(int page, double dotsPerInch) const;

 private:
  struct Impl;
  explicit PdfPages(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};


}  // namespace rastelle
