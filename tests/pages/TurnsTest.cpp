// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/Failure.h"
#include "fakes/PageFiles.h"
#include "pages/Depths.h"
#include "pages/Turns.h"

namespace rastelle {
namespace {

// A 3 x 2 page of the depth whose top left pixel alone is white (set), so that each turn
// puts it in another corner; at 24 bits the pixel to its right is red too, to catch
// a turn that swaps the colour bytes or mirrors instead of turning.
Bitmap Marked(int bits) {
  NewPage made = MakePage(3, 2, bits, 300);
  const std::size_t top = made.page.stride;  // rows bottom first: the top row is the second
  if (bits == 1) made.pixels[top] = 0x80;
  if (bits == 8) made.pixels[top] = 255;
  if (bits == 24) {
    for (int k = 0; k < 3; ++k) made.pixels[top + k] = 255;
    made.pixels[top + 3 + 2] = 255;  // blue, green, red
  }
  return made.page;
}

TEST(TurnsTest, EachQuarterTurnMovesTheCornerClockwiseAtEveryDepth) {
  struct Case {
    int degrees, width, height, whiteX, whiteY;  // where the white pixel goes, from the top left
  } const cases[] = {{0, 3, 2, 0, 0}, {90, 2, 3, 1, 0}, {180, 3, 2, 2, 1}, {270, 2, 3, 0, 2}};
  for (int bits : {1, 8, 24}) {
    const Bitmap page = Marked(bits);
    for (const Case& c : cases) {
      const test::Page turned = test::FromBitmap(Turned(page, c.degrees));
      ASSERT_EQ(turned.width, c.width) << bits << " bits, " << c.degrees;
      ASSERT_EQ(turned.height, c.height) << bits << " bits, " << c.degrees;
      EXPECT_EQ(turned.bits, bits);
      EXPECT_EQ(turned.dotsPerInch, 300);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          const test::Rgb& pixel = turned.pixels[static_cast<std::size_t>(y) * c.width + x];
          const bool white = x == c.whiteX && y == c.whiteY;
          if (white || bits != 24) {
            EXPECT_EQ(pixel, (white ? test::Rgb{255, 255, 255} : test::Rgb{0, 0, 0})) << bits << " bits, " << c.degrees;
          }
        }
    }
    if (bits == 24) {  // the red pixel follows the white one round the page
      EXPECT_EQ(test::FromBitmap(Turned(page, 90)).pixels[1 * 2 + 1], (test::Rgb{255, 0, 0}));
      EXPECT_EQ(test::FromBitmap(Turned(page, 180)).pixels[1 * 3 + 1], (test::Rgb{255, 0, 0}));
    }
  }
}

TEST(TurnsTest, OnlyQuarterTurnsOfPagesInMemory) {
  for (int degrees : {45, -90, 360}) EXPECT_THROW(Turned(Marked(8), degrees), Failure) << degrees;
  Bitmap parked = Marked(8);
  parked.pixels = nullptr;
  EXPECT_THROW(Turned(parked, 90), Failure);
  EXPECT_EQ(Turned(parked, 0).pixels, nullptr) << "no turn: the page as it is";
}

}  // namespace
}  // namespace rastelle
