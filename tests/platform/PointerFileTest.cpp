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

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PointerFileTest, ReadsTheShippedCursorWithItsHotSpotAndTransparency) {
  PointerImage hand = DecodePointerFile(ReadAll(RUNTIME_DIR "/HAND-M.CUR"));
  EXPECT_EQ(hand.width, 32);
  EXPECT_EQ(hand.height, 32);
  EXPECT_EQ(hand.hotX, 9);
  EXPECT_EQ(hand.hotY, 2);
  EXPECT_EQ(hand.argb[0] >> 24, 0u) << "the corner is transparent";
  EXPECT_EQ(hand.argb[2 * 32 + 9], 0xFF000000u) << "the finger tip is black";
}

TEST(PointerFileTest, ReadsIconsAndPicksTheLargestImage) {
  PointerImage drag = DecodePointerFile(ReadAll(RUNTIME_DIR "/drag.ico"));
  EXPECT_EQ(drag.width, 32);
  FilePictures pictures;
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
  f.insert(f.end(), std::begin(dib), std::end(dib));
  PointerImage img = DecodePointerFile(f);
  ASSERT_EQ(img.width, 2);
  EXPECT_EQ(img.hotX, 1);
  EXPECT_EQ(img.argb[0], 0u) << "masked";
  EXPECT_EQ(img.argb[1], 0xFF000000u);
  EXPECT_EQ(img.argb[2], 0xFF000000u);
  EXPECT_EQ(img.argb[3], 0xFFFFFFFFu);
}

TEST(PointerFileTest, AnythingElseIsAnInvalidPicture) {
  std::vector<std::uint8_t> cursor = ReadAll(RUNTIME_DIR "/HAND-M.CUR");
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {'G', 'I', 'F', '8', '9', 'a'},
      std::vector<std::uint8_t>(cursor.begin(), cursor.begin() + 200),  // cut short
      {0, 0, 2, 0, 0, 0},                                                // no images
  };
  auto oversized = cursor;
  oversized[6 + 12] = 0xFF;  // image offset far past the end
  oversized[6 + 13] = 0xFF;
  bad.push_back(oversized);
  for (const auto& bytes : bad) {
    try {
      DecodePointerFile(bytes);
      ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number, 481);
      EXPECT_EQ(f.description, "Invalid picture");
    }
  }
}

TEST(FilePicturesTest, AMissingFileIsNotFound) {
  FilePictures pictures;
  try {
    pictures.loadPointer("/nonexistent/HAND-M.CUR");
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, 53);
  }
}

}  // namespace
}  // namespace rastelle
