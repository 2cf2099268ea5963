// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Black-and-white pages: a grey page image (binary PGM) with every pixel set to black or
// white at the middle grey, saved as a greyscale JPEG, a portable bitmap or a Windows bitmap.
// Pages stream through a band of rows at a time, so a page's memory does not grow with its size.

#include <cstdint>
#include <string>
#include <vector>

namespace rastelle::bw {

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // one byte a pixel, top row first
};

std::vector<std::uint8_t> EncodeGreyJpeg(const GreyImage& image, int quality);

inline constexpr std::size_t kBandBytes = 1 << 20;

// How a black-and-white page is kept.
struct PageKind {
  bool lossless = false;  // its pixels exactly; else as its quality-100 JPEG decodes
  int bmpDepth = 0;       // 8 or 1: the Windows bitmap the program would write of it; 0: a
                          // JPEG, or with `lossless` a portable bitmap (P4)
  int dotsPerInch = 0;    // the bitmap's resolution
};

// The extension of a page of that kind: ".jpg", ".pbm" or ".bmp".
std::string PageExtension(const PageKind& kind);

// Turns one PGM page into a black-and-white page of that kind at `page`, written whole or
// not at all. Throws std::runtime_error with the reason: no binary 8-bit PGM, a page above
// the pixels a page can have, a file cut short, a page that cannot be written.
void ConvertPage(const std::string& pgm, const std::string& page, std::size_t bandBytes = kBandBytes,
                 const PageKind& kind = {});

// Turns every .pgm of the folder into a page of that kind of the same name and removes the
// .pgm. When a page fails, no page of the folder stays (a short set would pass for the
// document) and the reasons are returned; empty when every page went well.
std::string ConvertFolder(const std::string& folder, const PageKind& kind = {});

}  // namespace rastelle::bw
