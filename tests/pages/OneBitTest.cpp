// SPDX-License-Identifier: GPL-3.0-or-later
// Pages going down to 1 bit: dithered, so that greys and colours keep their lightness, or
// cut at the middle grey; the same a band of rows at a time as whole.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "pages/Depths.h"
#include "pages/PageRows.h"

namespace rastelle {
namespace {

using Pixel = std::function<std::uint8_t(int x, int y, int channel)>;  // channel 0 blue, 1 green, 2 red

// A page of `bits` (24 or 8) whose pixel (x, y), counted from the top left, is `pixel`.
Bitmap PageOf(int width, int height, int bits, const Pixel& pixel) {
  NewPage made = MakePage(width, height, bits);
  const int channels = bits / 8;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = made.pixels + static_cast<std::size_t>(height - 1 - y) * made.page.stride;
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) row[channels * x + c] = pixel(x, y, c);
  }
  return made.page;
}

// The 1-bit rows of a page from the top down, without their padding.
std::vector<std::uint8_t> TopDownRows(const Bitmap& bits) {
  const std::size_t bytes = (static_cast<std::size_t>(bits.width) + 7) / 8;
  std::vector<std::uint8_t> rows;
  for (int y = bits.height - 1; y >= 0; --y) {
    const std::uint8_t* row = bits.pixels + static_cast<std::size_t>(y) * bits.stride;
    rows.insert(rows.end(), row, row + bytes);
  }
  return rows;
}

int WhitePixels(const Bitmap& bits) {
  int white = 0;
  for (int y = 0; y < bits.height; ++y)
    for (int x = 0; x < bits.width; ++x)
      white += bits.pixels[static_cast<std::size_t>(y) * bits.stride + static_cast<std::size_t>(x / 8)] >> (7 - x % 8) & 1;
  return white;
}

// Whether every row's bits past its last pixel are 0.
bool PaddingClear(const Bitmap& bits) {
  if (bits.width % 8 == 0) return true;
  const auto spare = static_cast<std::uint8_t>(0xFF >> (bits.width % 8));
  for (int y = 0; y < bits.height; ++y)
    if (bits.pixels[static_cast<std::size_t>(y) * bits.stride + static_cast<std::size_t>(bits.width / 8)] & spare)
      return false;
  return true;
}

// A flat area dithers into as many white pixels as its lightness asks, where the cut makes
// it all black or all white; the colours by their luma.
TEST(OneBitTest, AFlatAreaDithersToItsShareOfWhiteWhereTheCutGivesOneColour) {
  struct Case {
    const char* name;
    int bits;
    std::uint8_t blue, green, red;  // grey pages take the blue
    std::uint8_t luma;
  };
  const Case cases[] = {
      {"middle grey", 8, 128, 0, 0, 128},     {"just below the middle", 8, 127, 0, 0, 127},
      {"dark grey", 8, 40, 0, 0, 40},         {"light grey", 8, 230, 0, 0, 230},
      {"almost black", 8, 3, 0, 0, 3},        {"almost white", 8, 252, 0, 0, 252},
      {"red", 24, 0, 0, 255, 76},             {"green", 24, 0, 255, 0, 150},
      {"light blue", 24, 255, 200, 170, 197}, {"mid grey in colour", 24, 128, 128, 128, 128},
  };
  constexpr int kWidth = 61, kHeight = 64;  // rows padded with spare bits
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint8_t colour[] = {c.blue, c.green, c.red};
    const Bitmap page = PageOf(kWidth, kHeight, c.bits, [&](int, int, int ch) { return colour[ch]; });
    const Bitmap dithered = AtDepth(page, 1, OneBit::Dither);
    const Bitmap cut = AtDepth(page, 1, OneBit::Threshold);
    const int white = WhitePixels(dithered);
    EXPECT_NEAR(double(white) / (kWidth * kHeight), c.luma / 255.0, 0.01);
    EXPECT_GT(white, 0);
    EXPECT_LT(white, kWidth * kHeight);
    EXPECT_EQ(WhitePixels(cut), c.luma >= 128 ? kWidth * kHeight : 0);
    EXPECT_TRUE(PaddingClear(dithered));
    EXPECT_EQ(dithered.bits, 1);
    EXPECT_EQ(dithered.stride, cut.stride);
  }
  // Spread out, not gathered: every 8 × 8 block of the middle grey holds both.
  const Bitmap grey = AtDepth(PageOf(64, 64, 8, [](int, int, int) { return std::uint8_t{128}; }), 1, OneBit::Dither);
  for (int by = 0; by < 8; ++by)
    for (int bx = 0; bx < 8; ++bx) {
      int white = 0;
      for (int y = 8 * by; y < 8 * by + 8; ++y) white += __builtin_popcount(grey.pixels[y * grey.stride + bx]);
      EXPECT_GT(white, 16) << "block " << bx << ", " << by;
      EXPECT_LT(white, 48) << "block " << bx << ", " << by;
    }
}

// A page of nothing but pure black and white has no error to spread: dithered, it is byte for
// byte the page cut at the middle grey, whether it comes at 24 or 8 bits, whole or in rows.
TEST(OneBitTest, APageOfPureBlackAndWhiteComesOutAsTheCutGivesIt) {
  std::mt19937 random(7);
  for (int bits : {24, 8})
    for (int width : {1, 7, 8, 33}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width));
      std::vector<std::uint8_t> ink(static_cast<std::size_t>(width) * 40);
      for (std::uint8_t& pixel : ink) pixel = random() % 2 ? 255 : 0;
      const Bitmap page = PageOf(width, 40, bits, [&](int x, int y, int) { return ink[y * width + x]; });
      const Bitmap dithered = AtDepth(page, 1, OneBit::Dither);
      const Bitmap cut = AtDepth(page, 1, OneBit::Threshold);
      ASSERT_EQ(dithered.size(), cut.size());
      EXPECT_EQ(std::memcmp(dithered.pixels, cut.pixels, cut.size()), 0);
    }
}

// Rows dithered a band at a time carry their error across the bands: whatever the bands, the
// rows are those of the whole page dithered, and no seam shows where one band ends.
TEST(OneBitTest, RowsDitheredInBandsAreThoseOfTheWholePage) {
  // A sweep from black to white across the page, colours varying down it, and noise.
  std::mt19937 random(11);
  for (int bits : {24, 8})
    for (int width : {1, 9, 40, 123}) {
      const int height = 57;
      std::vector<std::uint8_t> noise(static_cast<std::size_t>(width * height * 3));
      for (std::uint8_t& n : noise) n = static_cast<std::uint8_t>(random() % 24);
      const Bitmap page = PageOf(width, height, bits, [&](int x, int y, int ch) {
        const int sweep = 255 * x / std::max(1, width - 1);
        return static_cast<std::uint8_t>((sweep + 40 * ch * y / height + noise[(y * width + x) * 3 + ch]) % 256);
      });
      for (OneBit oneBit : {OneBit::Dither, OneBit::Threshold}) {
        const std::vector<std::uint8_t> whole = TopDownRows(AtDepth(page, 1, oneBit));
        for (int band : {1, 2, 5, 16, height}) {
          SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width) + ", bands of " +
                       std::to_string(band) + (oneBit == OneBit::Dither ? ", dithered" : ", cut"));
          const auto rows = RowsAtDepth(RowsOf(page), 1, oneBit);
          ASSERT_EQ(rows->bits(), 1);
          std::vector<std::uint8_t> read(rows->rowBytes() * static_cast<std::size_t>(height));
          for (int y = 0; y < height; y += band) {
            const int count = std::min(band, height - y);
            std::vector<std::uint8_t*> into;
            for (int k = 0; k < count; ++k) into.push_back(read.data() + rows->rowBytes() * static_cast<std::size_t>(y + k));
            rows->read(into.data(), count);
          }
          EXPECT_TRUE(read == whole);
        }
      }
      // The dither is no cut in disguise: the sweep's greys come out mixed.
      if (width > 1) {
        EXPECT_NE(TopDownRows(AtDepth(page, 1, OneBit::Dither)), TopDownRows(AtDepth(page, 1, OneBit::Threshold)))
            << "width " << width;
      }
    }
}

}  // namespace
}  // namespace rastelle
