// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading back the bitmaps the program writes.

#include <cstdint>
#include <string>
#include <vector>

namespace rastelle::test {

struct BmpInfo {
  bool valid = false;
  int width = 0, height = 0, bits = 0;
  std::uint32_t fileSize = 0, dataOffset = 0, compression = 0, imageSize = 0;
  std::uint32_t pixelsPerMetreX = 0, pixelsPerMetreY = 0, coloursUsed = 0;
  std::vector<std::uint8_t> palette;  // blue, green, red, 0 for each colour
  std::vector<std::uint8_t> pixels;   // as stored: bottom-up rows padded to 4 bytes
};

BmpInfo ReadBmp(const std::string& path);

}  // namespace rastelle::test
