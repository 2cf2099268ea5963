#pragma once
// Black-and-white pages: a grey page image (binary PGM) with every pixel set to black or
// white at the middle grey, saved as a greyscale JPEG.

#include <cstdint>
#include <string>
#include <vector>

namespace rastelle::bw {

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // one byte a pixel, top row first
};

// A binary PGM ("P5", 8-bit); throws std::runtime_error for anything else.
GreyImage ReadPgm(const std::vector<std::uint8_t>& bytes);
void Threshold(GreyImage& image);
std::vector<std::uint8_t> EncodeGreyJpeg(const GreyImage& image, int quality);

// Turns every .pgm of the folder into a .jpg of the same name and removes the .pgm.
// Returns the number of pages that failed.
int ConvertFolder(const std::string& folder, std::string& errors);

}  // namespace rastelle::bw
