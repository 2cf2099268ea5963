/*
 * Checks that FilePictures loads a JPEG into a picture with padded rows and that saveBmp writes it
 * as an uncompressed 24-bit bottom-up BMP with zeroed row padding. Input that is not a decodable
 * JPEG, including one whose frame claims a huge size, must fail with 481 and a description
 * starting "Invalid picture", while a missing file fails with 53. A failed save must leave the old
 * file as it was and no stray file behind. The inputs come from the program's own greyscale JPEG
 * encoder, so no sample files are needed.
 */
#include "platform/pictures/JpegBmp.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/Bitmaps.h"
#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "platform/bw/Threshold.h"
#include "platform/pictures/FilePictures.h"

namespace rastelle {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// A small greyscale JPEG made by the program's own encoder: left half black, right half white.
std::vector<std::uint8_t> TestJpeg(int width, int height) {
  // Pixels are row-major; the width is cast to size_t before the multiply.
  bw::GreyImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels[static_cast<std::size_t>(y) * width + x] = x < width / 2 ? 0 : 255;
  return bw::EncodeGreyJpeg(image, 100);
}

TEST(JpegToBmpTest, WritesAnUncompressed24BitBottomUpBitmapWithPaddedRows) {
  TempDir dir;
  const auto jpeg = TestJpeg(5, 3);
  dir.write("page.jpg", std::string(jpeg.begin(), jpeg.end()));
  FilePictures pictures;
  Picture picture = pictures.loadJpeg(dir.file("page.jpg"));
  EXPECT_EQ(picture->width, 5);
  // 5 pixels of 3 bytes make 15, rounded up to a multiple of 4 gives 16.
  EXPECT_EQ(picture->stride, 16u);
  pictures.saveBmp(*picture, dir.file("page.bmp"));
  test::BmpInfo bmp = test::ReadBmp(dir.file("page.bmp"));
  ASSERT_TRUE(bmp.valid);
  EXPECT_EQ(bmp.width, 5);
  EXPECT_EQ(bmp.height, 3);
  EXPECT_EQ(bmp.bits, 24);
  EXPECT_EQ(bmp.compression, 0u);
  // 54 is the 14-byte file header plus the 40-byte info header, with no palette between them and
  // the pixels.
  EXPECT_EQ(bmp.dataOffset, 54u);
  EXPECT_LT(bmp.pixels[0], 16) << "left is black";
  // Byte 12 starts pixel x = 4 of the bottom row; with width 5 only x 0 and 1 are black, so x = 4
  // is white.
  EXPECT_GT(bmp.pixels[3 * 4], 240) << "right is white";
  // In each 16-byte row, byte 15 is the one padding byte after 15 bytes of pixels.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(bmp.pixels[row * 16 + 15], 0) << "row padding is zero";
}

TEST(JpegToBmpTest, WhatIsNoJpegIsAnInvalidPicture) {
  TempDir dir;
  auto jpeg = TestJpeg(64, 64);
  dir.write("empty.jpg", "");
  dir.write("text.jpg", "this is text");
  dir.write("cut.jpg", std::string(jpeg.begin(), jpeg.begin() + 40));
  auto huge = jpeg;
  // The i + 8 bound keeps every byte written below in range; after the 0xFF 0xC0 marker, bytes 5
  // to 8 hold the frame's height and width, two bytes each, high byte first.
  for (std::size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // frame header: make the page 65000 x 65000
      huge[i + 5] = 0xFD, huge[i + 6] = 0xE8, huge[i + 7] = 0xFD, huge[i + 8] = 0xE8;
      break;
    }
  dir.write("huge.jpg", std::string(huge.begin(), huge.end()));
  FilePictures pictures;
  for (const char* name : {"empty.jpg", "text.jpg", "cut.jpg", "huge.jpg"}) {
    try {
      pictures.loadJpeg(dir.file(name));
      ADD_FAILURE() << name << " was accepted";
    } catch (const Failure& f) {
      // rfind from position 0 checks only that the description begins with the text; more may
      // follow.
      EXPECT_EQ(f.number, 481) << name;
      EXPECT_EQ(f.description.rfind("Invalid picture", 0), 0u) << f.description;
    }
  }
  EXPECT_EQ(test::FailureNumber([&] { pictures.loadJpeg(dir.file("missing.jpg")); }), 53);
}

TEST(JpegToBmpTest, AFailedWriteLeavesNoFileBehindAndKeepsTheOldOne) {
  TempDir dir;
  // Opened to all so the unprivileged run can reach "ro" inside it.
  fs::permissions(dir.path(), fs::perms::all);
  const auto jpeg = TestJpeg(8, 8);
  dir.write("page.jpg", std::string(jpeg.begin(), jpeg.end()));
  FilePictures pictures;
  Picture picture = pictures.loadJpeg(dir.file("page.jpg"));
  fs::create_directory(dir.file("ro"));
  dir.write("ro/page.bmp", "old");
  // "ro" can be read and entered but not written, so an unprivileged save into it must fail with
  // 70 and leave "old" in place.
  fs::permissions(dir.file("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  test::AsUnprivileged(
      [&] { EXPECT_EQ(test::FailureNumber([&] { pictures.saveBmp(*picture, dir.file("ro/page.bmp")); }), 70); });
  EXPECT_EQ(test::ReadFile(dir.file("ro/page.bmp")), "old");
  fs::create_directory(dir.file("taken.bmp"));
  // A folder standing where the file should go fails with 75 even though its parent is writable.
  EXPECT_EQ(test::FailureNumber([&] { pictures.saveBmp(*picture, dir.file("taken.bmp")); }), 75);
  // Walks the whole tree so that no entry with ".rastelle" in its name is left by either failed
  // save.
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".rastelle"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace rastelle
