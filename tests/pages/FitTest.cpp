// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Failure.h"
#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "fakes/PageFiles.h"
#include "pages/Depths.h"
#include "pages/Fit.h"
#include "pages/Png.h"
#include "pages/Tiff.h"
#include "sys/MappedBytes.h"

namespace rastelle {
namespace {

// The pixel block's bytes of pixel (x, y), counted from the top left.
std::uint8_t* At(NewPage& page, int x, int y) {
  return page.pixels + page.page.stride * static_cast<std::size_t>(page.page.height - 1 - y) +
         static_cast<std::size_t>(x) * page.page.bits / 8;
}

TEST(FitTest, TheSideThatMeetsTheBoxTakesItsLengthAndTheOtherItsShare) {
  struct Case {
    double width, height;
    int boxWidth, boxHeight, fittedWidth, fittedHeight;
  } const cases[] = {
      {300, 400, 120, 120, 90, 120},   // the longer side N pixels
      {400, 100, 120, 120, 120, 30},
      {300, 400, 100, 50, 38, 50},     // 37.5 rounds up
      {400, 300, 100, 50, 67, 50},
      {400, 200, 100, 50, 100, 50},    // the very shape of the box
      {2000, 1, 10, 10, 10, 1},        // never below a pixel
      {1, 1, 500, 300, 300, 300},      // made larger
  };
  for (const Case& c : cases) {
    const auto [width, height] = FittedSize(c.width, c.height, c.boxWidth, c.boxHeight);
    EXPECT_EQ(width, c.fittedWidth) << c.width << "x" << c.height << " in " << c.boxWidth << "x" << c.boxHeight;
    EXPECT_EQ(height, c.fittedHeight) << c.width << "x" << c.height << " in " << c.boxWidth << "x" << c.boxHeight;
  }
}

TEST(FitTest, ShrinkingAveragesWhatEachPixelCoversAndGrowingKeepsFlatAreasFlat) {
  // Four columns: black, white, black, white; halved, each pixel covers one of each.
  NewPage stripes = MakePage(4, 2, 8, 200);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) *At(stripes, x, y) = x % 2 ? 255 : 0;
  const test::Page halved = test::FromBitmap(Fitted(stripes.page, 2, 1));
  ASSERT_EQ(halved.width, 2);
  ASSERT_EQ(halved.height, 1);
  EXPECT_EQ(halved.bits, 8);
  EXPECT_EQ(halved.dotsPerInch, 100);  // the resolution goes with the size
  for (const test::Rgb& pixel : halved.pixels) EXPECT_NEAR(pixel[0], 128, 1);

  // A page left half red, right half blue, three times as large: the halves stay pure, the
  // colours in their own bytes.
  NewPage halves = MakePage(4, 2, 24, 100);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) At(halves, x, y)[x < 2 ? 2 : 0] = 255;
  const test::Page grown = test::FromBitmap(Fitted(halves.page, 12, 6));
  ASSERT_EQ(grown.width, 12);
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(grown.pixels[static_cast<std::size_t>(y) * 12], (test::Rgb{255, 0, 0}));
    EXPECT_EQ(grown.pixels[static_cast<std::size_t>(y) * 12 + 11], (test::Rgb{0, 0, 255}));
  }

  // The same size is the same page; no size, or pixels only in a file, is refused.
  EXPECT_EQ(Fitted(halves.page, 4, 2).pixels, halves.page.pixels);
  EXPECT_THROW(Fitted(halves.page, 0, 2), Failure);
  Bitmap parked = halves.page;
  parked.pixels = nullptr;
  EXPECT_THROW(Fitted(parked, 2, 1), Failure);
}

TEST(FitTest, BlackAndWhiteStaysOneBitAndTransparencyLendsNoColour) {
  NewPage bits = MakePage(16, 2, 1);
  for (int y = 0; y < 2; ++y) *At(bits, 0, y) = 0xFF;  // the left half white
  const test::Page halved = test::FromBitmap(Fitted(bits.page, 8, 1));
  EXPECT_EQ(halved.bits, 1);
  EXPECT_EQ(halved.pixels[0], (test::Rgb{255, 255, 255}));
  EXPECT_EQ(halved.pixels[7], (test::Rgb{0, 0, 0}));

  // An opaque red pixel beside a transparent black one: halved, half opaque and still red.
  NewPage ground = MakePage(2, 1, 32);
  std::uint8_t* red = At(ground, 0, 0);
  red[2] = 255, red[3] = 255;
  const Bitmap merged = Fitted(ground.page, 1, 1);
  ASSERT_EQ(merged.bits, 32);
  EXPECT_EQ(merged.pixels[2], 255);  // red
  EXPECT_EQ(merged.pixels[0], 0);    // no blue
  EXPECT_NEAR(merged.pixels[3], 128, 1);
}

TEST(FitTest, TheBoxIsTheTurnedPages) {
  NewPage page = MakePage(300, 400, 8);
  const Bitmap shaped = Shaped(page.page, PageShape{90, 100, 50});
  // Turned, the page is 400 by 300: 67 by 50 within the box.
  EXPECT_EQ(shaped.width, 67);
  EXPECT_EQ(shaped.height, 50);
  const Bitmap turnedOnly = Shaped(page.page, PageShape{270, 0, 0});
  EXPECT_EQ(turnedOnly.width, 400);
}

// A page with an alpha channel goes through PNG and TIFF files and back as it was.
TEST(FitTest, PagesWithAnAlphaChannelKeepItInPngAndTiffFiles) {
  test::TempDir dir;
  NewPage page = MakePage(3, 2, 32, 150);
  const std::uint8_t pixels[2][3][4] = {{{0, 0, 255, 255}, {0, 255, 0, 128}, {255, 255, 255, 0}},
                                        {{10, 20, 30, 40}, {255, 0, 0, 255}, {1, 2, 3, 4}}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int k = 0; k < 4; ++k) At(page, x, y)[k] = pixels[y][x][k];
  WritePngFile(page.page, dir.file("page.png"));
  WriteTiffFile(page.page, dir.file("page.tif"));
  for (const char* name : {"page.png", "page.tif"}) {
    const test::Page read =
        test::ReadPage(std::string(name).ends_with(".png") ? ImageFormat::Png : ImageFormat::Tiff, dir.file(name));
    ASSERT_EQ(read.alpha.size(), 6u) << name;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const std::uint8_t* p = pixels[y][x];
        const std::size_t i = static_cast<std::size_t>(y) * 3 + x;
        EXPECT_EQ(read.pixels[i], (test::Rgb{p[2], p[1], p[0]})) << name << " " << x << "," << y;
        EXPECT_EQ(read.alpha[i], p[3]) << name << " " << x << "," << y;
      }
  }
  // The program reads its renderers' PNG pages back the same.
  const Bitmap decoded = DecodePng(ReadWholeFile(dir.file("page.png")));
  ASSERT_EQ(decoded.bits, 32);
  EXPECT_EQ(test::FromBitmap(decoded).pixels, test::ReadPngPage(dir.file("page.png")).pixels);
  EXPECT_EQ(std::vector<std::uint8_t>(decoded.pixels, decoded.pixels + decoded.size()),
            std::vector<std::uint8_t>(page.page.pixels, page.page.pixels + page.page.size()));
}

}  // namespace
}  // namespace rastelle
