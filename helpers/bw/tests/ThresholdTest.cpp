// SPDX-License-Identifier: GPL-3.0-or-later
#include "bw/Threshold.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "pages/Bmp.h"
#include "pages/Jpeg.h"
#include "pages/Pnm.h"
#include "sys/Spawn.h"

namespace rastelle {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// A grey page: its left half dark, its right half light, with a comment in the header as
// Ghostscript writes one.
void WritePgm(const std::string& path, int width, int height) {
  // Binary mode keeps the pixel bytes exactly as written, and the header carries a comment line
  // between the magic and the size, which the converter has to get past for this test to pass.
  std::ofstream out(path, std::ios::binary);
  out << "P5\n# made by the test\n" << width << ' ' << height << "\n255\n";
  std::string row(static_cast<std::size_t>(width), '\0');
  // Pixels left of width / 2 are 100 and the rest are 160, one on each side of the middle grey:
  // for width 64, columns 0 to 31 are dark and columns 32 to 63 are light, so column 10 must turn
  // black and column 50 white.
  for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = static_cast<char>(x < width / 2 ? 100 : 160);
  for (int y = 0; y < height; ++y) out << row;
}

TEST(ThresholdTest, APageBecomesBlackAndWhiteBandByBand) {
  TempDir dir;
  WritePgm(dir.file("page.pgm"), 64, 50);
  // Band sizes are in bytes. 64 is one row of this 64-pixel page, 453 is seven rows and five bytes
  // so that bands end mid-row, and 1 MiB holds all 3200 bytes at once. Every size must give the
  // same page.
  for (std::size_t band : {64u, 64u * 7 + 5, 1u << 20}) {
    bw::ConvertPage(dir.file("page.pgm"), dir.file("page.jpg"), band);
    const std::string jpeg = test::ReadFile(dir.file("page.jpg"));
    const Bitmap page = DecodeJpeg({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()});
    ASSERT_EQ(page.width, 64);
    ASSERT_EQ(page.height, 50);
    ASSERT_EQ(page.bits, 8) << "a grey page";
    for (int y = 0; y < page.height; ++y) {
      const std::uint8_t* row = page.pixels + static_cast<std::size_t>(y) * page.stride;
      // The bounds leave room for JPEG error around pure black and white instead of demanding
      // exactly 0 and 255.
      EXPECT_LT(row[10], 30) << "dark becomes black, band " << band;
      EXPECT_GT(row[50], 225) << "light becomes white, band " << band;
    }
  }
}

// A page of many patterns of black and white: rings, and scattered dots in its lower half.
void WriteBusyPgm(const std::string& path, int width, int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << width << ' ' << height << "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Dots appear only below the middle row, where the mixed sum falls in 4 of the 13
      // remainders. Everywhere else the rings come from the squared distance to the top-left
      // corner. The values 60 and 190 lie well on either side of the middle grey.
      const bool dot = y > height / 2 && (x * 7919 + y * 104729) % 13 < 4;
      out.put(static_cast<char>(dot || (x * x + y * y) / 50 % 3 == 0 ? 60 : 190));
    }
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The bitmaps the page tool writes are the files the program writes of its other pages: 8
// bits as the quality-100 JPEG decodes, 1 bit exactly as thresholded; for rows and bands of
// any size.
TEST(ThresholdTest, ABitmapPageIsTheFileTheProgramWritesOfThePage) {
  TempDir dir;
  const std::string pgm = dir.file("page.pgm");
  struct Size {
    int width, height;
  };
  // Widths 3, 37 and 203 are no multiple of eight, so a 1-bit row ends inside a byte. None of
  // them, nor 8 at one bit, fills a whole number of the 4-byte units that Windows bitmap rows are
  // padded to.
  for (const Size size : {Size{8, 8}, Size{3, 2}, Size{37, 21}, Size{203, 130}}) {
    WriteBusyPgm(pgm, size.width, size.height);
    // Band sizes: 1 byte, smaller than any row; nine rows of the widest page; and 1 MiB, more than
    // any of these pages.
    for (std::size_t band : {std::size_t{1}, std::size_t{203 * 9}, std::size_t{1} << 20}) {
      const std::string where = std::to_string(size.width) + " x " + std::to_string(size.height) + ", band " +
                                std::to_string(band);
      bw::ConvertPage(pgm, dir.file("page.jpg"), band);
      // The expected 8-bit file is the decoded default JPEG written by WriteBmpFile at 72 dpi.
      // ConvertPage with depth 8 at 72 dpi must match it byte for byte.
      Bitmap grey = DecodeJpeg(Bytes(test::ReadFile(dir.file("page.jpg"))));
      grey.dotsPerInch = 72;
      WriteBmpFile(grey, dir.file("grey.bmp"));
      bw::ConvertPage(pgm, dir.file("page.bmp"), band, {false, 8, 72});
      EXPECT_TRUE(test::ReadFile(dir.file("page.bmp")) == test::ReadFile(dir.file("grey.bmp"))) << "8 bits, " << where;

      // With lossless set and no depth, the page is a portable bitmap. Its decode, written at 300
      // dpi, is the file the 1-bit ConvertPage must reproduce exactly.
      bw::ConvertPage(pgm, dir.file("page.pbm"), band, {true});
      Bitmap bits = DecodePnm(Bytes(test::ReadFile(dir.file("page.pbm"))));
      bits.dotsPerInch = 300;
      WriteBmpFile(bits, dir.file("bits.bmp"));
      bw::ConvertPage(pgm, dir.file("page.bmp"), band, {true, 1, 300});
      EXPECT_TRUE(test::ReadFile(dir.file("page.bmp")) == test::ReadFile(dir.file("bits.bmp"))) << "1 bit, " << where;
    }
  }
}

TEST(ThresholdTest, WhatIsNoPageFailsAndAFolderGivesAllPagesOrNone) {
  TempDir dir;
  dir.write("text.pgm", "not a picture");
  // A 10 by 10 page needs 100 pixel bytes, but this file holds only 5.
  dir.write("cut.pgm", "P5\n10 10\n255\nshort");
  // The header declares 30000 by 30000, which is 900 million pixels, and no pixel data follows.
  // The conversion must throw on it.
  dir.write("huge.pgm", "P5\n30000 30000\n255\n");
  for (const char* name : {"text.pgm", "cut.pgm", "huge.pgm"}) {
    EXPECT_THROW(bw::ConvertPage(dir.file(name), dir.file("out.jpg")), std::runtime_error) << name;
    // After a failure, no partly written output may be left behind.
    EXPECT_FALSE(fs::exists(dir.file("out.jpg"))) << name;
  }
  fs::create_directory(dir.file("doc"));
  WritePgm(dir.file("doc/page-0001.pgm"), 40, 40);
  WritePgm(dir.file("doc/page-0002.pgm"), 40, 40);
  dir.write("doc/page-0003.pgm", "P5\n40 40\n255\ncut short");
  const std::string failure = bw::ConvertFolder(dir.file("doc"));
  // The reason names the page that failed.
  EXPECT_NE(failure.find("page-0003.pgm: the page is cut short"), std::string::npos) << failure;
  // Empty means the pages already made from page-0001 and page-0002 are gone, and so is every
  // .pgm.
  EXPECT_TRUE(fs::is_empty(dir.file("doc"))) << "no page stays when one fails";
}

// The page tool's memory does not grow with the page: a page of 80 MB goes through a few.
TEST(ThresholdTest, ALongPageTakesNoMoreMemoryThanAShortOne) {
  TempDir dir;
  // The real tool runs as its own process, so the ru_maxrss that wait4 reports covers that process
  // alone, counted in kilobytes.
  auto peakKb = [&](int height) {
    fs::create_directories(dir.file("pages"));
    WritePgm(dir.file("pages/page.pgm"), 2000, height);
    SpawnRequest request;
    request.argv = {BUILD_DIR "/bw/threshold", dir.file("pages")};
    request.directory = dir.path();
    const pid_t pid = Spawn(request);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(dir.file("pages/page.jpg")));
    fs::remove_all(dir.file("pages"));
    return usage.ru_maxrss;
  };
  // 2000 by 100 is 200 KB of pixels and 2000 by 40000 is 80 MB. The 16 MiB allowance is far below
  // 80 MB, so a tool that held the whole page would fail.
  const long shortPage = peakKb(100), longPage = peakKb(40000);
  EXPECT_LT(longPage, shortPage + 16 * 1024) << "short " << shortPage << " kB, long " << longPage << " kB";
}

}  // namespace
}  // namespace rastelle
