// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "base/Failure.h"
#include "platform/pictures/FilePictures.h"
#include "platform/pictures/PointerFile.h"

namespace rastelle {
namespace {

// A file that cannot be opened gives an empty vector, since the stream buffer yields nothing.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PointerFileTest, ReadsTheShippedCursorWithItsHotSpotAndTransparency) {
  // RUNTIME_DIR is a macro joined to the name as a string literal.
  PointerImage hand = DecodePointerFile(ReadAll(RUNTIME_DIR "/HAND-M.CUR"));
  EXPECT_EQ(hand.width, 32);
  EXPECT_EQ(hand.height, 32);
  EXPECT_EQ(hand.hotX, 9);
  EXPECT_EQ(hand.hotY, 2);
  // The top byte of each argb value is alpha, 0 being fully transparent; argb is row-major from
  // the top, so 2 * 32 + 9 is the hot spot (9, 2).
  EXPECT_EQ(hand.argb[0] >> 24, 0u) << "the corner is transparent";
  EXPECT_EQ(hand.argb[2 * 32 + 9], 0xFF000000u) << "the finger tip is black";
}

TEST(PointerFileTest, ReadsIconsAndPicksTheLargestImage) {
  PointerImage drag = DecodePointerFile(ReadAll(RUNTIME_DIR "/drag.ico"));
  EXPECT_EQ(drag.width, 32);
  FilePictures pictures;
  // The application icon holds several sizes, and 48 is the one picked.
  EXPECT_EQ(pictures.applicationIcon()->width, 48);
}

TEST(PointerFileTest, ReadsAPalettedImageWithItsAndMask) {
  // A 2x2 cursor of 1 bit per pixel: palette black/white, top-left pixel masked out.
  std::vector<std::uint8_t> f = {0, 0, 2, 0, 1, 0,                      // header: cursor, one image
                                 2, 2, 2, 0, 1, 0, 1, 0, 64, 0, 0, 0, 22, 0, 0, 0};  // entry, hot spot (1,1)
  const std::uint8_t dib[] = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0,  0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,  // header, 2 colours used
                              0, 0, 0, 0, 255, 255, 255, 0,                        // palette
                              0x40, 0, 0, 0, 0x80, 0, 0, 0,                        // XOR rows, bottom-up
                              0x00, 0, 0, 0, 0x80, 0, 0, 0};                       // AND rows, bottom-up
  // The image bytes follow the 22 bytes of header and entry.
  f.insert(f.end(), std::begin(dib), std::end(dib));
  PointerImage img = DecodePointerFile(f);
  ASSERT_EQ(img.width, 2);
  EXPECT_EQ(img.hotX, 1);
  // argb runs top-down while the rows are stored bottom-up, so the top row is the second of each
  // pair: its AND bit 0x80 masks the top-left pixel, and the top-right's XOR bit is clear, so it
  // is black.
  EXPECT_EQ(img.argb[0], 0u) << "masked";
  EXPECT_EQ(img.argb[1], 0xFF000000u);
  // The bottom XOR row 0x40 sets only its right pixel, so bottom-left is black and bottom-right
  // white.
  EXPECT_EQ(img.argb[2], 0xFF000000u);
  EXPECT_EQ(img.argb[3], 0xFFFFFFFFu);
}

// An icon file of one image, 2 x 1, at `bytes`.
std::vector<std::uint8_t> IconOf(const std::vector<std::uint8_t>& image) {
  // Byte 14 is overwritten with the image's length, so only images under 256 bytes fit.
  std::vector<std::uint8_t> f = {0, 0, 1, 0, 1, 0, 2, 1, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 22, 0, 0, 0};
  f[14] = static_cast<std::uint8_t>(image.size());
  f.insert(f.end(), image.begin(), image.end());
  return f;
}

// A 2 x 1 bitmap image of `bits` a pixel: its header, then `rest` (palette of `colours`,
// the colours' row, the mask's row).
std::vector<std::uint8_t> BitmapImage(std::uint8_t bits, std::vector<std::uint8_t> rest, std::uint8_t colours = 0) {
  std::vector<std::uint8_t> image = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, bits, 0};
  // The header is zero-filled to 40 bytes before the colours-used count goes into byte 32.
  image.resize(40, 0);
  image[32] = colours;
  image.insert(image.end(), rest.begin(), rest.end());
  return image;
}

TEST(PointerFileTest, ReadsEachKindOfImageAFileHolds) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> image;
    std::uint32_t left, right;
  } const cases[] = {
      // A set bit of the mask (0x80: the left pixel) is transparent; colours are blue, green, red.
      {"4 bits, a palette of two and the mask",
       BitmapImage(4, {0, 0, 255, 0, 0, 255, 0, 0, 0x01, 0, 0, 0, 0x80, 0, 0, 0}, 2), 0, 0xFF00FF00u},
      {"24 bits and the mask", BitmapImage(24, {0, 0, 255, 255, 0, 0, 0, 0, 0x80, 0, 0, 0}), 0, 0xFF0000FFu},
      {"32 bits with alpha, the mask not read",
       BitmapImage(32, {0, 0, 255, 0x80, 255, 0, 0, 0xFF, 0x80, 0, 0, 0}), 0x80FF0000u, 0xFF0000FFu},
      {"32 bits without alpha, masked",
       BitmapImage(32, {0, 0, 255, 0, 255, 0, 0, 0, 0x80, 0, 0, 0}), 0, 0xFF0000FFu},
      {"PNG with alpha",
       {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
        0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x11, 0x49,
        0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0xf8, 0xcf, 0xc0, 0x50, 0xcf, 0xc0, 0xf0, 0xff, 0x3f, 0x00, 0x0d, 0x79, 0x03,
        0x7d, 0xe0, 0xa3, 0x2d, 0x38, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82},
       0x7FFF0000u, 0xFF0000FFu},
  };
  for (const Case& c : cases) {
    const PointerImage icon = DecodePointerFile(IconOf(c.image));
    ASSERT_EQ(icon.width, 2) << c.what;
    ASSERT_EQ(icon.height, 1) << c.what;
    // The one row gives argb[0] for the left pixel and argb[1] for the right.
    EXPECT_EQ(icon.argb[0], c.left) << c.what;
    EXPECT_EQ(icon.argb[1], c.right) << c.what;
  }
}

TEST(PointerFileTest, AnythingElseIsAnInvalidPicture) {
  std::vector<std::uint8_t> cursor = ReadAll(RUNTIME_DIR "/HAND-M.CUR");
  // Empty bytes, a GIF signature, a cut-short cursor and a header that says zero images.
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {'G', 'I', 'F', '8', '9', 'a'},
      std::vector<std::uint8_t>(cursor.begin(), cursor.begin() + 200),  // cut short
      {0, 0, 2, 0, 0, 0},                                                // no images
  };
  auto oversized = cursor;
  // 6 skips the file header and 12 reaches into the first 16-byte entry.
  oversized[6 + 12] = 0xFF;  // image offset far past the end
  oversized[6 + 13] = 0xFF;
  bad.push_back(oversized);
  for (const auto& bytes : bad) {
    try {
      DecodePointerFile(bytes);
      ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number, 481);
      // Unlike a bad JPEG, the description here must be exactly "Invalid picture", with nothing
      // after it.
      EXPECT_EQ(f.description, "Invalid picture");
    }
  }
}

TEST(FilePicturesTest, AMissingFileIsNotFound) {
  FilePictures pictures;
  try {
    // A missing file gives 53 rather than the 481 of bytes that cannot be decoded.
    pictures.loadPointer("/nonexistent/HAND-M.CUR");
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, 53);
  }
}

}  // namespace
}  // namespace rastelle
