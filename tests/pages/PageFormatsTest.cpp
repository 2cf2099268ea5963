// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "fakes/Bitmaps.h"
#include "fakes/Fixtures.h"
#include "fakes/PageFiles.h"
#include "fakes/TestEnvironment.h"
#include "pages/Depths.h"
#include "pages/Jpeg.h"
#include "platform/pictures/FilePictures.h"

namespace rastelle {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

using test::Page;
using test::Rgb;
using test::FromBlock;
using test::ReadPage;
using test::FromBitmap;
using test::ReadBmpPage;
using test::ReadTiffPages;

// A page in memory as a renderer's decoder leaves it, made from its pixels.
Bitmap MakeBitmap(const Page& page) {
  NewPage made = MakePage(page.width, page.height, page.bits, page.dotsPerInch);
  for (int y = 0; y < page.height; ++y) {
    // MakePage's rows are stored bottom row first, so page row y goes to stored row height - 1 -
    // y. On a 3-row page the top row lands in stored row 2.
    std::uint8_t* row = made.pixels + static_cast<std::size_t>(page.height - 1 - y) * made.page.stride;
    for (int x = 0; x < page.width; ++x) {
      const Rgb& p = page.pixels[static_cast<std::size_t>(y) * page.width + x];
      if (page.bits == 24) {
        // Rgb holds red, green, blue, the order PnmOf writes them in, so a 24-bit row stores each
        // pixel blue, green, red: {255, 0, 0} becomes the bytes 0, 0, 255.
        row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
      } else if (page.bits == 8) {
        // Grey pages take the first channel only; the greys in this file have all three channels
        // equal.
        row[x] = p[0];
      } else if (p[0] == 255) {
        // Any other depth is treated as 1 bit. Only a white pixel sets its bit, most significant
        // bit first, so white at x = 9 sets 0x40 in byte 1; a black pixel leaves the byte as
        // MakePage made it.
        row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return made.page;
}

// Black, white, the greys on either side of the middle, colours, and a colour that is almost grey.
const std::vector<Rgb> kColours = {{0, 0, 0},   {255, 255, 255}, {128, 128, 128}, {127, 127, 127}, {200, 200, 200},
                                   {255, 0, 0}, {0, 255, 0},     {0, 0, 255},     {10, 200, 30},   {129, 127, 128}};
const std::vector<Rgb> kGreys = {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {127, 127, 127}, {1, 1, 1}, {77, 77, 77}};
// White is listed twice, so indexes 1 and 2 of every 3 are white and a 1-bit test page is about
// two thirds white.
const std::vector<Rgb> kBlackWhite = {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}};

Page TestPage(int width, int height, int bits, int dotsPerInch = 0) {
  // The palette follows the depth, so each page holds only values its own depth can carry exactly.
  const std::vector<Rgb>& colours = bits == 24 ? kColours : bits == 8 ? kGreys : kBlackWhite;
  Page page{width, height, bits, dotsPerInch, {}, {}};
  // Pixel (x, y) takes colour (3x + 5y) mod the palette size, so neighbours differ along both
  // axes: on a 24-bit page, (2, 1) takes 11 mod 10 = 1, white.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      page.pixels.push_back(colours[static_cast<std::size_t>(x * 3 + y * 5) % colours.size()]);
  return page;
}

// What a page becomes at another depth, by the rules written out once more here.
std::uint8_t Luma(const Rgb& p) {
  // The weights are in thousandths and the + 500 rounds to the nearest grey: red {255, 0, 0} gives
  // (76245 + 500) / 1000 = 76.
  return static_cast<std::uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
}
// The page is taken by value, so the caller's copy is untouched. At 24 bits only bits changes; at
// 8 each pixel becomes its luma grey; at 1 that grey is cut, 128 and up to white and below to
// black. Dithering is not modelled here.
Page Expected(Page page, int bits) {
  for (Rgb& p : page.pixels) {
    std::uint8_t grey = Luma(p);
    if (bits == 1) grey = grey >= 128 ? 255 : 0;
    if (bits < 24) p = {grey, grey, grey};
  }
  page.bits = bits;
  return page;
}

// Any format but PNG and TIFF is given .bmp.
std::string Extension(ImageFormat format) {
  return format == ImageFormat::Png ? ".png" : format == ImageFormat::Tiff ? ".tif" : ".bmp";
}

struct Format {
  ImageFormat format;
  const char* name;
};
// Lets gtest print the parameter by its name in failure messages.
void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

class PageFormatTest : public testing::TestWithParam<Format> {
 protected:
  ImageFormat format() const { return GetParam().format; }
};

// Every depth from every depth, at widths that need padding, read back with the format's
// own library: the pixels the depth rules give (cut at the middle grey; dithered pages have
// tests of their own), the same as the bitmap of that depth.
TEST_P(PageFormatTest, EveryDepthReadsBackAsTheBitmapOfThatDepth) {
  TempDir dir;
  FilePictures pictures;
  const ImageFormat format = this->format();
  // Widths 1, 7, 9 and 33 leave spare bits or bytes at the ends of rows at some depth, and width 9
  // also carries 300 dots per inch. That makes 4 × 3 × 4 × 2 = 96 writes per format.
  for (int width : {1, 7, 9, 33})
    for (int from : {24, 8, 1})
      for (int asked : {kDepthAsItComes, 24, 8, 1})
        for (OneBit oneBit : {OneBit::Threshold, OneBit::Dither}) {
          // kDepthAsItComes keeps the source's depth, so to is the depth the file should hold.
          const int to = asked == kDepthAsItComes ? from : asked;
          SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(from) + " to " + std::to_string(to) +
                       (oneBit == OneBit::Dither ? ", dithered" : ""));
          const Page source = TestPage(width, 3, from, width == 9 ? 300 : 0);
          const Bitmap bitmap = MakeBitmap(source);
          const std::string path = dir.file("page" + Extension(format));
          const std::string bmp = dir.file("page.bmp");
          // Each combination is written twice, in the format under test and as BMP, and the BMP is
          // what the format's file is checked against.
          pictures.savePage(bitmap, path, {format, asked, oneBit});
          pictures.savePage(bitmap, bmp, {ImageFormat::Bmp, asked, oneBit});
          // Dithered 1-bit pages are left out here because Expected only cuts; the two files must
          // still agree.
          if (oneBit == OneBit::Threshold || to != 1) {
            EXPECT_EQ(ReadBmpPage(bmp), Expected(source, to));
          }
          EXPECT_EQ(ReadPage(format, path), ReadBmpPage(bmp));
        }
}

// The smallest depth that holds the page exactly, whatever depth it came at.
TEST_P(PageFormatTest, TheSmallestDepthHoldsEveryPixel) {
  struct Case {
    const char* name;
    Page page;
    int depth;
  };
  // A grey page is relabelled 24 bits with pixel 13, at (4, 1) on a 9-wide page, made slightly
  // unequal. That one colour alone forces 24 bits.
  Page oneColour = TestPage(9, 4, 8);
  oneColour.bits = 24;
  oneColour.pixels[13] = {90, 90, 91};
  // Pixels of only 0 and 255, relabelled 8 and then 24 bits, still fit in 1 bit.
  Page blackWhiteGrey = TestPage(9, 4, 1);
  blackWhiteGrey.bits = 8;
  Page blackWhiteColour = blackWhiteGrey;
  blackWhiteColour.bits = 24;
  const Case cases[] = {
      {"black and white at 1 bit", TestPage(9, 4, 1), 1},
      {"black and white at 8 bits", blackWhiteGrey, 1},
      {"black and white at 24 bits", blackWhiteColour, 1},
      {"greys at 8 bits", TestPage(9, 4, 8), 8},
      {"greys at 24 bits", Expected(TestPage(9, 4, 8), 24), 8},
      {"greys and one coloured pixel", oneColour, 24},
      {"colours", TestPage(9, 4, 24), 24},
  };
  TempDir dir;
  FilePictures pictures;
  const std::string path = dir.file("page" + Extension(format()));
  for (const Case& c : cases) {
    pictures.savePage(MakeBitmap(c.page), path, {format(), kSmallestDepth});
    const Page written = ReadPage(format(), path);
    EXPECT_EQ(written.bits, c.depth) << c.name;
    // At the smallest depth Expected only relabels or turns to grey, since each case's pixels
    // already fit that depth.
    EXPECT_EQ(written, Expected(c.page, c.depth)) << c.name;
  }
}

// A write that cannot be made leaves nothing new behind and the old file as it was.
TEST_P(PageFormatTest, AFailedWriteLeavesNothingAndKeepsTheOldFile) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  FilePictures pictures;
  const PageOutput how{format(), kDepthAsItComes};
  const std::string name = "page" + Extension(format());
  const Bitmap page = MakeBitmap(TestPage(33, 20, 24));
  // A path into a missing directory, then a directory standing where the file goes, then a
  // read-only directory: each is expected to fail with its own number.
  EXPECT_EQ(test::FailureNumber([&] { pictures.savePage(page, dir.file("missing/" + name), how); }), 76);
  fs::create_directory(dir.file(name));
  EXPECT_EQ(test::FailureNumber([&] { pictures.savePage(page, dir.file(name), how); }), 75);
  fs::remove(dir.file(name));
  fs::create_directory(dir.file("ro"));
  dir.write("ro/" + name, "old");
  fs::permissions(dir.file("ro"),
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
  // This runs without privilege, since a privileged process could write into the read-only folder
  // anyway.
  test::AsUnprivileged(
      [&] { EXPECT_EQ(test::FailureNumber([&] { pictures.savePage(page, dir.file("ro/" + name), how); }), 70); });
  EXPECT_EQ(test::ReadFile(dir.file("ro/" + name)), "old");

  // A full disk met in the middle of the writing, in a child whose writes the kernel refuses.
  dir.write(name, "old");
  // ENOSPC is the errno for a full disk. Only the child's writes fail, and its failure number and
  // description come back to compare.
  const test::ChildFailure full =
      test::FailureInChildWhoseWritesFail(ENOSPC, [&] { pictures.savePage(page, dir.file(name), how); });
  EXPECT_EQ(full.number, 61);
  EXPECT_EQ(full.description, "Disk full: no room left in " + dir.path());
  EXPECT_EQ(test::ReadFile(dir.file(name)), "old");
  std::vector<std::string> left;
  // The listing is recursive, so name appears twice, at the top and under ro. A leftover file from
  // the failed write would add an entry.
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{name, name, "ro"})) << "no file in the making stays";
}

// A page image as a renderer leaves it: a binary portable pixmap, grey map or bitmap.
std::string PnmOf(const Page& page) {
  // P6, P5 and P4 are the binary pixmap, grey map and bitmap kinds of the portable formats.
  const char* magic = page.bits == 24 ? "P6" : page.bits == 8 ? "P5" : "P4";
  std::string pnm = std::string(magic) + "\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n";
  // A bitmap's header has no maximum value.
  if (page.bits != 1) pnm += "255\n";
  for (int y = 0; y < page.height; ++y) {
    // 1-bit rows start as (width + 7) / 8 zero bytes to set bits in; the other depths start empty
    // and grow pixel by pixel.
    std::string row(static_cast<std::size_t>(page.bits == 1 ? (page.width + 7) / 8 : 0), '\0');
    for (int x = 0; x < page.width; ++x) {
      const Rgb& p = page.pixels[static_cast<std::size_t>(y) * page.width + x];
      if (page.bits == 24) row += {static_cast<char>(p[0]), static_cast<char>(p[1]), static_cast<char>(p[2])};
      if (page.bits == 8) row += static_cast<char>(p[0]);
      // Here a set bit means black, the opposite of MakeBitmap: on a 9-wide page, black at x = 8
      // sets 0x80 in byte 1.
      if (page.bits == 1 && p[0] == 0) row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    pnm += row;
  }
  return pnm;
}

std::string JpegOf(const Page& page, int dotsPerInch) {
  std::vector<std::uint8_t> rgb;
  // Pixels are packed red, green, blue with no padding, hence the stride of width * 3.
  for (const Rgb& p : page.pixels) rgb.insert(rgb.end(), p.begin(), p.end());
  const std::vector<std::uint8_t> jpeg =
      EncodeJpeg(rgb.data(), page.width, page.height, page.width * 3, PixelLayout::RGB, 90, dotsPerInch);
  return {jpeg.begin(), jpeg.end()};
}

// A page read a band of rows at a time as it is written gives the very file of the page
// decoded whole and then written, from every page image, at every depth, in one file of
// its own or in a book.
TEST_P(PageFormatTest, RowsWrittenAsTheyAreReadGiveTheFileOfTheWholePage) {
  struct Image {
    const char* name;
    std::string bytes;
  };
  TempDir dir;
  FilePictures pictures;
  const std::string extension = Extension(format());
  for (int width : {1, 7, 33, 301}) {
    const Image images[] = {{"pixmap", PnmOf(TestPage(width, 70, 24))},
                            {"grey map", PnmOf(TestPage(width, 70, 8))},
                            {"bitmap", PnmOf(TestPage(width, 70, 1))},
                            {"JPEG", JpegOf(TestPage(width, 70, 24), 0)},
                            {"JPEG at 200 dpi", JpegOf(TestPage(width, 70, 24), 200)}};
    for (const Image& image : images)
      for (const PageOutput how : {PageOutput{format(), kDepthAsItComes}, PageOutput{format(), 24},
                                   PageOutput{format(), 8}, PageOutput{format(), 1, OneBit::Dither},
                                   PageOutput{format(), 1, OneBit::Threshold}}) {
        SCOPED_TRACE(std::string(image.name) + ", width " + std::to_string(width) + ", depth " +
                     std::to_string(how.depth) + (how.oneBit == OneBit::Threshold ? ", cut" : ""));
        dir.write("page.img", image.bytes);
        Bitmap whole = *pictures.loadPage(dir.file("page.img"));
        // A page with no resolution is given the same 150 that the row path is handed, so both
        // files carry the same density.
        if (whole.dotsPerInch == 0) whole.dotsPerInch = 150;
        pictures.savePage(whole, dir.file("whole" + extension), how);
        const Picture rows = pictures.loadPageBeside(dir.file("page.img"), dir.file("rows" + extension), how, 150);
        // The row path must hold no pixels in memory; it reads the image band by band as it
        // writes.
        EXPECT_FALSE(rows->pixels) << "never whole in memory";
        pictures.savePage(*rows, dir.file("rows" + extension), how);
        // The files are compared byte for byte, not by pixels.
        EXPECT_TRUE(test::ReadFile(dir.file("rows" + extension)) == test::ReadFile(dir.file("whole" + extension)));

        // Books are checked only for TIFF.
        if (format() != ImageFormat::Tiff) continue;
        for (const char* name : {"whole-book.tif", "rows-book.tif"}) {
          auto book = pictures.openBook(dir.file(name), how);
          // A name starting with 'w' takes the decoded bitmap; the other opens the image to be
          // read again. Each book gets its page twice.
          const Picture page = name[0] == 'w' ? std::make_shared<const Bitmap>(whole)
                                              : pictures.pageToRead(dir.file("page.img"), 150);
          book->add(*page);
          book->add(*page);
          book->close();
        }
        EXPECT_TRUE(test::ReadFile(dir.file("rows-book.tif")) == test::ReadFile(dir.file("whole-book.tif")));
      }
  }
  // A missing image is expected to throw 53. A pixmap whose 5 bytes of pixels fall short of the 10
  // × 10 × 3 = 300 its header asks for is expected to throw 481.
  EXPECT_EQ(test::FailureNumber([&] { pictures.pageToRead(dir.file("missing.img")); }), 53);
  dir.write("cut.img", "P6\n10 10\n255\nshort");
  EXPECT_EQ(test::FailureNumber([&] { pictures.loadPageBeside(dir.file("cut.img"), dir.file("cut" + extension),
                                                              {format(), 24}); }),
            481);
  // The failed row path must leave no output file behind.
  EXPECT_FALSE(fs::exists(dir.file("cut" + extension)));
}

// Each format's name becomes the suffix of its tests' names.
INSTANTIATE_TEST_SUITE_P(Formats, PageFormatTest,
                         testing::Values(Format{ImageFormat::Bmp, "bmp"}, Format{ImageFormat::Png, "png"},
                                         Format{ImageFormat::Tiff, "tiff"}),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

// The depth rules on pixels worked out by hand: luma rounded, cut white from grey 128 up.
TEST(PageDepthsTest, ColoursBecomeGreysAndBitsByLuma) {
  struct Case {
    Rgb colour;
    std::uint8_t grey;
  };
  // Worked cases: {0, 0, 5} gives (570 + 500) / 1000 = 1, while {0, 0, 4} gives (456 + 500) / 1000
  // = 0. {0, 218, 0} gives (127966 + 500) / 1000 = 128, just white when cut, and {130, 128, 120}
  // lands on 128 too.
  const Case cases[] = {{{255, 0, 0}, 76},      {{0, 255, 0}, 150},     {{0, 0, 255}, 29},      {{100, 150, 200}, 141},
                        {{2, 0, 0}, 1},         {{0, 0, 5}, 1},         {{0, 0, 4}, 0},         {{128, 128, 128}, 128},
                        {{127, 127, 127}, 127}, {{255, 255, 255}, 255}, {{130, 128, 120}, 128}, {{0, 218, 0}, 128}};
  // All the cases go into one 24-bit row, one pixel each.
  Page row{static_cast<int>(std::size(cases)), 1, 24, 0, {}, {}};
  for (const Case& c : cases) row.pixels.push_back(c.colour);
  TempDir dir;
  FilePictures pictures;
  pictures.savePage(MakeBitmap(row), dir.file("grey.bmp"), {ImageFormat::Bmp, 8});
  pictures.savePage(MakeBitmap(row), dir.file("bits.bmp"), {ImageFormat::Bmp, 1, OneBit::Threshold});
  const Page grey = ReadBmpPage(dir.file("grey.bmp"));
  const Page bits = ReadBmpPage(dir.file("bits.bmp"));
  ASSERT_EQ(grey.pixels.size(), std::size(cases));
  ASSERT_EQ(bits.pixels.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::uint8_t g = cases[i].grey;
    EXPECT_EQ(grey.pixels[i], (Rgb{g, g, g})) << i;
    // The same luma, cut: 128 and up is white.
    const std::uint8_t b = g >= 128 ? 255 : 0;
    EXPECT_EQ(bits.pixels[i], (Rgb{b, b, b})) << i;
  }
}

// A document's pages in one TIFF, each at its own size and depth, written as they come.
TEST(PageBookTest, PagesOfDifferentSizesAndDepthsReadBackAsDirectories) {
  TempDir dir;
  FilePictures pictures;
  const std::vector<Page> pages = {TestPage(33, 5, 24, 300), TestPage(9, 3, 8, 150), TestPage(7, 4, 1)};
  dir.write("book.tif", "old");
  auto book = pictures.openBook(dir.file("book.tif"), {ImageFormat::Tiff, kDepthAsItComes});
  for (const Page& page : pages) book->add(MakeBitmap(page));
  // The old file stays as it was while pages are added.
  EXPECT_EQ(test::ReadFile(dir.file("book.tif")), "old") << "nothing in place before the book is closed";
  book->close();
  // Each page reads back at its own size, depth and resolution.
  EXPECT_EQ(ReadTiffPages(dir.file("book.tif")), pages);

  // At a depth of its own, every page converted.
  book = pictures.openBook(dir.file("bits.tif"), {ImageFormat::Tiff, 1, OneBit::Threshold});
  for (const Page& page : pages) book->add(MakeBitmap(page));
  book->close();
  std::vector<Page> expected;
  for (const Page& page : pages) expected.push_back(Expected(page, 1));
  EXPECT_EQ(ReadTiffPages(dir.file("bits.tif")), expected);

  // Never closed, or closed without a page: nothing is left.
  book = pictures.openBook(dir.file("left.tif"), {ImageFormat::Tiff, kDepthAsItComes});
  book->add(MakeBitmap(pages[0]));
  // Destroying the book without close is expected to leave no file.
  book.reset();
  pictures.openBook(dir.file("empty.tif"), {ImageFormat::Tiff, kDepthAsItComes})->close();
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  // Only the two books closed with pages remain: left.tif was never closed and empty.tif got no
  // page.
  EXPECT_EQ(files, (std::vector<std::string>{"bits.tif", "book.tif"}));

  // A book in PNG is refused with its own number.
  EXPECT_EQ(test::FailureNumber([&] { pictures.openBook(dir.file("book.png"), {ImageFormat::Png, 8}); }), 5);
  // A page turned or resized is written again as a JPEG of the quality asked.
  pictures.savePage(MakeBitmap(pages[0]), dir.file("page.jpg"), {ImageFormat::Jpeg, kDepthAsItComes});
  const test::Page jpeg = test::ReadPage(ImageFormat::Jpeg, dir.file("page.jpg"));
  EXPECT_EQ(jpeg.width, pages[0].width);
  EXPECT_EQ(jpeg.height, pages[0].height);
}

std::vector<std::uint8_t> GreyJpeg(int width, int height, int dotsPerInch) {
  std::FILE* file = std::tmpfile();
  {
    GreyJpegWriter writer(file, width, height, 95, dotsPerInch);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x < width / 2 ? 0 : 255);
      std::uint8_t* rows[] = {row.data()};
      writer.write(rows, 1);
    }
    writer.finish();
  }
  // After the writing the file position is at its end, so ftell gives the length to read back.
  std::vector<std::uint8_t> jpeg(static_cast<std::size_t>(std::ftell(file)));
  std::rewind(file);
  EXPECT_EQ(std::fread(jpeg.data(), 1, jpeg.size(), file), jpeg.size());
  std::fclose(file);
  return jpeg;
}

std::vector<std::uint8_t> ColourJpeg(int width, int height, int dotsPerInch) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, 200);
  // Every pixel is {30, 200, 200}: the first of each three bytes, red in RGB layout, is 30.
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 30;
  return EncodeJpeg(rgb.data(), width, height, width * 3, PixelLayout::RGB, 90, dotsPerInch);
}

// The same JPEG with its JFIF density given in another unit.
std::vector<std::uint8_t> WithDensity(std::vector<std::uint8_t> jpeg, int unit, int density) {
  // In a JFIF file the APP0 segment starts at byte 2, putting the density unit at byte 13. Unit 0
  // is an aspect ratio only, 1 is dots per inch and 2 is dots per centimetre.
  jpeg[13] = static_cast<std::uint8_t>(unit);
  // X and Y densities are big-endian 16-bit values at bytes 14-15 and 16-17.
  jpeg[14] = jpeg[16] = static_cast<std::uint8_t>(density >> 8);
  jpeg[15] = jpeg[17] = static_cast<std::uint8_t>(density);
  return jpeg;
}

// A renderer's JPEG gives its depth (grey pages stay grey) and resolution to the page, and
// the page's bitmap keeps both, whether decoded whole or parked beside its bitmap.
TEST(JpegPageTest, GreyPagesStayGreyAndEveryPageKnowsItsResolution) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> jpeg;
    int bits, dotsPerInch;
    std::uint32_t pixelsPerMetre;
  };
  // 300 dpi is 300 / 0.0254 ≈ 11811 pixels per metre, and 72 dpi is ≈ 2835. 118 dots per cm is 118
  // × 2.54 = 299.72, expected as 300. An aspect ratio only means no resolution.
  const Case cases[] = {
      {"grey at 300 dpi", GreyJpeg(13, 6, 300), 8, 300, 11811},
      {"grey, no resolution", GreyJpeg(13, 6, 0), 8, 0, 0},
      {"colour at 72 dpi", ColourJpeg(13, 6, 72), 24, 72, 2835},
      {"colour, no resolution", ColourJpeg(13, 6, 0), 24, 0, 0},
      {"colour at 118 dots per cm", WithDensity(ColourJpeg(13, 6, 0), 2, 118), 24, 300, 11811},
      {"colour, an aspect ratio only", WithDensity(ColourJpeg(13, 6, 0), 0, 2), 24, 0, 0},
  };
  TempDir dir;
  FilePictures pictures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("page.jpg", std::string(c.jpeg.begin(), c.jpeg.end()));
    const Picture whole = pictures.loadJpeg(dir.file("page.jpg"));
    EXPECT_EQ(whole->bits, c.bits);
    EXPECT_EQ(whole->dotsPerInch, c.dotsPerInch);
    pictures.saveBmp(*whole, dir.file("whole.bmp"));
    // The parked picture is saved to the very path it was parked beside.
    pictures.saveBmp(*pictures.loadJpegBeside(dir.file("page.jpg"), dir.file("parked.bmp")), dir.file("parked.bmp"));
    for (const char* name : {"whole.bmp", "parked.bmp"}) {
      const test::BmpInfo bmp = test::ReadBmp(dir.file(name));
      ASSERT_TRUE(bmp.valid) << name;
      EXPECT_EQ(bmp.bits, c.bits) << name;
      EXPECT_EQ(bmp.pixelsPerMetreX, c.pixelsPerMetre) << name;
      EXPECT_EQ(bmp.pixelsPerMetreY, c.pixelsPerMetre) << name;
    }
    // Decoded whole or parked, both BMPs must be the same bytes.
    EXPECT_EQ(test::ReadFile(dir.file("whole.bmp")), test::ReadFile(dir.file("parked.bmp")));
  }
}

// A parked page has no pixels in memory: written in another format it is decoded again.
TEST(JpegPageTest, AParkedPageIsWrittenInEveryFormat) {
  TempDir dir;
  FilePictures pictures;
  const auto jpeg = GreyJpeg(21, 8, 200);
  dir.write("page.jpg", std::string(jpeg.begin(), jpeg.end()));
  const Page reference = FromBitmap(*pictures.loadJpeg(dir.file("page.jpg")));
  for (ImageFormat format : {ImageFormat::Bmp, ImageFormat::Png, ImageFormat::Tiff}) {
    const std::string path = dir.file("page" + Extension(format));
    const Picture parked = pictures.loadJpegBeside(dir.file("page.jpg"), path);
    ASSERT_EQ(parked->pixels, nullptr);
    pictures.savePage(*parked, path, {format, kDepthAsItComes});
    EXPECT_EQ(ReadPage(format, path), reference) << Extension(format);
    // Asked for 1 bit with no choice of how, the result must match the reference cut at the middle
    // grey.
    pictures.savePage(*parked, path, {format, 1});
    EXPECT_EQ(ReadPage(format, path), Expected(reference, 1)) << Extension(format);
  }
}

// Lossless pages: which kind a file is comes from its first bytes, never from its name.
TEST(LosslessPageTest, PortableMapsComeAtTheirDepthTopRowFirstInTheFile) {
  struct Case {
    const char* name;
    std::string bytes;
    Page page;
  };
  using namespace std::string_literals;  // the pixels hold zero bytes
  // A 9 × 2 bitmap takes two bytes a row. 0x55 is 01010101, white and black in turn from white,
  // and 0x80's first bit makes the ninth pixel black. Then 0xFF and 0x00 give eight blacks and a
  // white, and the comment line is skipped.
  const std::string p4 = "P4\n# a comment\n9 2\n\x55\x80\xFF\x00"s;
  // The whole header is on one line, separated by spaces.
  const std::string p5 = "P5 3 2 255\n\x00\x80\xFF\x01\x02\x03"s;
  // Tab and carriage return count as separators just as newline does.
  const std::string p6 = "P6\n2\t1\r255\n\xFF\x00\x10\x20\x30\x40"s;
  const Rgb b{0, 0, 0}, w{255, 255, 255};
  const Case cases[] = {
      {"bitmap (set bits black)", p4, {9, 2, 1, 0, {w, b, w, b, w, b, w, b, b, b, b, b, b, b, b, b, b, w}, {}}},
      {"grey map", p5, {3, 2, 8, 0, {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {}}},
      {"pixmap", p6, {2, 1, 24, 0, {{255, 0, 16}, {32, 48, 64}}, {}}},
  };
  TempDir dir;
  FilePictures pictures;
  for (const Case& c : cases) {
    dir.write("page.jpg", c.bytes);  // named as a JPEG, yet a portable map
    const Picture page = pictures.loadPage(dir.file("page.jpg"));
    EXPECT_EQ(FromBitmap(*page), c.page) << c.name;
    // The stride must be what StrideFor gives for that width and depth.
    EXPECT_EQ(page->stride, StrideFor(c.page.width, c.page.bits)) << c.name;
  }
  const auto jpeg = GreyJpeg(5, 5, 96);
  dir.write("page.pgm", std::string(jpeg.begin(), jpeg.end()));  // and a JPEG named as a grey map
  const Picture page = pictures.loadPage(dir.file("page.pgm"));
  EXPECT_EQ(page->bits, 8);
  // The depth and resolution come from the JPEG, whatever the name says.
  EXPECT_EQ(page->dotsPerInch, 96);
}

// Each refused for what is wrong with it, before any pixel memory is taken.
TEST(LosslessPageTest, HostileMapsAreInvalidPicturesThatSayWhy) {
  struct Case {
    std::string bytes;
    const char* reason;
  };
  // Filler so that in most cases only the header is at fault.
  const std::string data(64, 'x');
  // Worked sizes: a 2 × 2 pixmap needs 12 bytes and gets 11, and a 9 × 2 bitmap needs 4 and gets
  // 3. A P7 header is not taken as a portable map, so it is expected to be reported as not a JPEG.
  // 4294967297 is past what 32 unsigned bits hold.
  const Case cases[] = {
      {"", "the file is empty"},
      {"P7\n2 2\n255\n" + data, "Not a JPEG file"},
      {"P6 is a kind of file", "the header has no width"},
      {"P6\n2 2\n255\n" + data.substr(0, 11), "the pixels are cut short"},
      {"P4\n9 2\n" + data.substr(0, 3), "the pixels are cut short"},
      {"P5\n2 2\n255\n", "the pixels are cut short"},
      {"P5\n2 2", "the header ends before its maximum value"},
      {"P5\n2 # a comment to the end", "the header ends before its height"},
      {"P5\n2 2\n255", "the header does not end in a blank"},
      {"P5\n70000 70000\n255\n" + data, "70000 x 70000 pixels is more than a page can have"},
      {"P5\n99999999999999999999 1\n255\n" + data, "the width is out of range"},
      {"P5\n1 4294967297\n255\n" + data, "the height is out of range"},
      {"P5\n0 4\n255\n" + data, "no pixels"},
      {"P5\n-2 2\n255\n" + data, "the header has no width"},
      {"P5\n2 2\n65535\n" + data, "the maximum value is 65535; only 255 is read"},
      {"P6\n1 1\n15\n" + data, "the maximum value is 15; only 255 is read"},
  };
  TempDir dir;
  FilePictures pictures;
  for (const Case& c : cases) {
    dir.write("page.ppm", c.bytes);
    try {
      pictures.loadPage(dir.file("page.ppm"));
      ADD_FAILURE() << c.reason << ": accepted";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number, 481) << c.reason;
      // rfind at position 0 checks for a prefix: the description must begin with "Invalid picture:
      // " followed by the reason.
      EXPECT_EQ(f.description.rfind(std::string("Invalid picture: ") + c.reason, 0), 0u) << f.description;
    }
  }
  // A missing file has its own number, not the invalid picture's.
  EXPECT_EQ(test::FailureNumber([&] { pictures.loadPage(dir.file("missing.ppm")); }), 53);
}

}  // namespace
}  // namespace rastelle
