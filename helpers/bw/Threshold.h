// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Black-and-white pages: a grey page image (binary PGM) with every pixel set to black or
// white at the middle grey, saved as a greyscale JPEG. Pages stream through a band of rows
// at a time, so a page's memory does not grow with its size.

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

// Turns one PGM page into a black-and-white JPEG at `page`, or with `lossless` a portable
// bitmap (P4), written whole or not at all. Throws std::runtime_error with the reason: no
// binary 8-bit PGM, a page above the pixels a page can have, a file cut short, a page that
// cannot be written.
void ConvertPage(const std::string& pgm, const std::string& page, std::size_t bandBytes = kBandBytes,
                 bool lossless = false);

// Turns every .pgm of the folder into a .jpg (with `lossless` a .pbm) of the same name and
// removes the .pgm. When a page fails, no page of the folder stays (a short set would pass
// for the document) and the reasons are returned; empty when every page went well.
std::string ConvertFolder(const std::string& folder, bool lossless = false);

}  // namespace rastelle::bw
