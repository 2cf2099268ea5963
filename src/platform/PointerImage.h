// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A cursor or icon picture: straight ARGB pixels, top row first, with its hot spot.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rastelle {

struct PointerImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<std::uint32_t> argb;  // width * height pixels, 0xAARRGGBB
};

using PointerPicture = std::shared_ptr<const PointerImage>;

}  // namespace rastelle
