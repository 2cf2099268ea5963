// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>

#include "bw/Threshold.h"
#include "fakes/Bitmaps.h"
#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "pages/Bmp.h"
#include "pages/Jpeg.h"
#include "platform/pictures/FilePictures.h"
#include "sys/WriteThenRename.h"
#include "sys/MappedBytes.h"

namespace rastelle {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// A small greyscale JPEG made by the program's own encoder: left half black, right half white.
std::vector<std::uint8_t> TestJpeg(int width, int height) {
  // GreyImage holds one byte per pixel, rows from the top.
  bw::GreyImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels[static_cast<std::size_t>(y) * width + x] = x < width / 2 ? 0 : 255;
  return bw::EncodeGreyJpeg(image, 100);
}

// Both ways of loading a page: whole into memory, or parked beside its bitmap.
struct Loader {
  const char* name;
  // into loads the JPEG at its first path; the second path is where its bitmap will later be
  // saved.
  Picture (*into)(Pictures&, const std::string& jpeg, const std::string& bmp);
};
std::vector<Loader> Loaders() {
  // The in-memory loader ignores the bitmap path; the parked one loads beside it, so its file
  // lives where the bitmap will be written.
  return {{"in memory", [](Pictures& p, const std::string& jpeg, const std::string&) { return p.loadJpeg(jpeg); }},
          {"parked", [](Pictures& p, const std::string& jpeg, const std::string& bmp) {
             return p.loadJpegBeside(jpeg, bmp);
           }}};
}

// Files open in this process that live in the folder but have no name there.
int UnnamedFiles(const std::string& folder) {
  int count = 0;
  // On Linux each open descriptor of the process is a symbolic link in /proc/self/fd to the path
  // of its file; a file with no name shows its folder's path with " (deleted)" after it.
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // The error_code overload lets a descriptor that cannot be read, such as one closed during the
    // scan, be skipped instead of throwing.
    const fs::path target = fs::read_symlink(fd.path(), ec);
    if (!ec && target.parent_path() == folder && target.filename().string().ends_with(" (deleted)")) ++count;
  }
  return count;
}

// The bitmaps being written under their hidden names, anywhere below `folder`.
int HiddenFiles(const std::string& folder) {
  int count = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.path().filename().string().rfind(".rastelle", 0) == 0) ++count;
  return count;
}

// The same page, left half black and right half white, as a colour JPEG.
std::vector<std::uint8_t> ColourTestJpeg(int width, int height) {
  // Four bytes a pixel: blue, green, red and an unused byte; all three colours are set alike.
  std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < bgrx.size(); i += 4)
    bgrx[i] = bgrx[i + 1] = bgrx[i + 2] =
        static_cast<std::size_t>(i / 4 % width) < static_cast<std::size_t>(width / 2) ? 0 : 255;
  return EncodeJpeg(bgrx.data(), width, height, width * 4, PixelLayout::BGRX, 100);
}

// Each case runs through both loaders: the page is loaded, saved as a BMP, and the file's headers,
// padding and palette are read back.
TEST(JpegToBmpTest, WritesAnUncompressedBottomUpBitmapWithPaddedRowsGreyPagesAt8Bits) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> jpeg;
    int bits;
    std::size_t stride;
    std::uint32_t dataOffset;  // after the palette
  };
  // Grey rows take 5 bytes padded to 8, and the pixels follow 54 bytes of headers and a palette of
  // 256 four-byte entries, at 1078. Colour rows take 15 bytes padded to 16, with no palette, so
  // the pixels start at 54.
  const Case cases[] = {{"grey", TestJpeg(5, 3), 8, 8, 54 + 256 * 4}, {"colour", ColourTestJpeg(5, 3), 24, 16, 54}};
  TempDir dir;
  FilePictures pictures;
  for (const Case& c : cases)
    for (const Loader& load : Loaders()) {
      SCOPED_TRACE(std::string(c.name) + " " + load.name);
      // The JPEG is written again for each loader, so each run starts from the same file.
      dir.write("page.jpg", std::string(c.jpeg.begin(), c.jpeg.end()));
      Picture picture = load.into(pictures, dir.file("page.jpg"), dir.file("page.bmp"));
      EXPECT_EQ(picture->width, 5);
      EXPECT_EQ(picture->bits, c.bits);
      EXPECT_EQ(picture->stride, c.stride);
      pictures.saveBmp(*picture, dir.file("page.bmp"));
      test::BmpInfo bmp = test::ReadBmp(dir.file("page.bmp"));
      ASSERT_TRUE(bmp.valid);
      EXPECT_EQ(bmp.width, 5);
      EXPECT_EQ(bmp.height, 3);
      EXPECT_EQ(bmp.bits, c.bits);
      EXPECT_EQ(bmp.compression, 0u);
      EXPECT_EQ(bmp.dataOffset, c.dataOffset);
      EXPECT_EQ(bmp.imageSize, c.stride * 3);
      EXPECT_EQ(bmp.pixelsPerMetreX, 0u) << "the encoder gave no resolution";
      // Bytes per pixel, 1 or 3. The first row in the file is the bottom one, and column 3 of it
      // lies in the white half.
      const std::size_t pixel = static_cast<std::size_t>(c.bits / 8);
      EXPECT_LT(bmp.pixels[0], 16) << "left is black";
      EXPECT_GT(bmp.pixels[3 * pixel], 240) << "right is white";
      // The bytes past the last pixel up to the stride: bytes 5 to 7 for grey, byte 15 for colour.
      for (int row = 0; row < 3; ++row)
        for (std::size_t pad = 5 * pixel; pad < c.stride; ++pad)
          EXPECT_EQ(bmp.pixels[row * c.stride + pad], 0) << "row padding is zero";
      // The palette is a grey ramp: entry i is i, i, i and a zero byte.
      if (c.bits == 8) {
        ASSERT_EQ(bmp.coloursUsed, 256u);
        for (std::size_t i = 0; i < 256; ++i)
          EXPECT_EQ(std::vector<std::uint8_t>(bmp.palette.begin() + 4 * i, bmp.palette.begin() + 4 * i + 4),
                    (std::vector<std::uint8_t>{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0}))
              << "grey level " << i;
      }
    }
}

// Declared here and defined below, because the next test uses it.
std::vector<std::uint8_t> ColourJpeg(int width, int height);

// Each loader must refuse every file that is not a whole JPEG with failure 481 and a description
// starting "Invalid picture". A file that does not exist must give failure 53. No hidden file may
// be left.
TEST(JpegToBmpTest, WhatIsNoJpegIsAnInvalidPicture) {
  TempDir dir;
  auto jpeg = TestJpeg(64, 64);
  dir.write("empty.jpg", "");
  dir.write("text.jpg", "this is text");
  dir.write("cut.jpg", std::string(jpeg.begin(), jpeg.begin() + 40));
  const auto page = ColourJpeg(300, 200);  // cut short after its header: half a page is no page
  dir.write("half.jpg", std::string(page.begin(), page.begin() + static_cast<long>(page.size() / 2)));
  auto damaged = page;
  // 64 bytes in the middle of the data are overwritten.
  for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] = 0xFF;
  dir.write("damaged.jpg", std::string(damaged.begin(), damaged.end()));
  auto huge = jpeg;
  // The bound i + 8 < size keeps all four bytes written below inside the data.
  for (std::size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // frame header: make the page 65000 x 65000
      huge[i + 5] = 0xFD, huge[i + 6] = 0xE8, huge[i + 7] = 0xFD, huge[i + 8] = 0xE8;
      break;
    }
  dir.write("huge.jpg", std::string(huge.begin(), huge.end()));
  FilePictures pictures;
  for (const Loader& load : Loaders()) {
    for (const char* name : {"empty.jpg", "text.jpg", "cut.jpg", "half.jpg", "damaged.jpg", "huge.jpg"}) {
      try {
        load.into(pictures, dir.file(name), dir.file("page.bmp"));
        ADD_FAILURE() << name << " was accepted " << load.name;
      } catch (const Failure& f) {
        EXPECT_EQ(f.number, 481) << name << " " << load.name;
        // rfind with position 0 is a prefix test.
        EXPECT_EQ(f.description.rfind("Invalid picture", 0), 0u) << f.description;
      }
    }
    EXPECT_EQ(test::FailureNumber([&] { load.into(pictures, dir.file("missing.jpg"), dir.file("page.bmp")); }), 53);
  }
  EXPECT_EQ(HiddenFiles(dir.path()), 0);
}

TEST(JpegToBmpTest, AFailedWriteLeavesNoFileBehindAndKeepsTheOldOne) {
  TempDir dir;
  // The folder is opened to all; ro, with no write permission for anyone, is where the save must
  // fail.
  fs::permissions(dir.path(), fs::perms::all);
  const auto jpeg = TestJpeg(8, 8);
  dir.write("page.jpg", std::string(jpeg.begin(), jpeg.end()));
  fs::create_directory(dir.file("ro"));
  dir.write("ro/page.bmp", "old");
  fs::permissions(dir.file("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  // A folder with the bitmap's name, so putting the finished file under that name fails.
  fs::create_directory(dir.file("taken.bmp"));
  FilePictures pictures;
  for (const Loader& load : Loaders()) {
    // Run unprivileged, saving into ro fails with failure 70, and the old file there keeps its
    // contents.
    test::AsUnprivileged([&] {
      Picture picture = load.into(pictures, dir.file("page.jpg"), dir.file("ro/page.bmp"));
      EXPECT_EQ(test::FailureNumber([&] { pictures.saveBmp(*picture, dir.file("ro/page.bmp")); }), 70) << load.name;
    });
    EXPECT_EQ(test::ReadFile(dir.file("ro/page.bmp")), "old");
    Picture picture = load.into(pictures, dir.file("page.jpg"), dir.file("taken.bmp"));
    // Saving over a folder fails with failure 75.
    EXPECT_EQ(test::FailureNumber([&] { pictures.saveBmp(*picture, dir.file("taken.bmp")); }), 75) << load.name;
    // Releasing the picture lets go of any parked file it holds, so none may be left after.
    picture.reset();
    EXPECT_EQ(HiddenFiles(dir.path()), 0) << load.name;
  }
}

// A colour page of odd width (padded rows) with a different colour in every corner.
std::vector<std::uint8_t> ColourJpeg(int width, int height) {
  std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &bgrx[(static_cast<std::size_t>(y) * width + x) * 4];
      // Blue grows left to right, green top to bottom, and red steps from 40 to 220 at the middle,
      // so each corner differs.
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>(x < width / 2 ? 40 : 220);
    }
  return EncodeJpeg(bgrx.data(), width, height, width * 4, PixelLayout::BGRX, 90);
}

// The pixels of the library's accurate decoding (what its djpeg writes), bottom row first.
std::vector<std::uint8_t> ReferencePixels(const std::vector<std::uint8_t>& jpeg, int& width, int& height) {
  // turbojpeg decodes with the accurate transform into bottom-up BGR rows of exactly width*3
  // bytes, the order of a 24-bit BMP's pixels without their padding.
  tjhandle tj = tjInitDecompress();
  int subsampling = 0, colourspace = 0;
  // The header call sets width and height, which the caller also uses to lay out the bitmap it
  // compares.
  tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  EXPECT_EQ(tjDecompress2(tj, jpeg.data(), jpeg.size(), pixels.data(), width, width * 3, height, TJPF_BGR,
                          TJFLAG_ACCURATEDCT | TJFLAG_BOTTOMUP),
            0);
  tjDestroy(tj);
  return pixels;
}

TEST(JpegToBmpTest, EveryPixelIsWhatTheAccurateReferenceDecoderGives) {
  TempDir dir;
  // A page with gradients and sharp edges, where the fast and accurate transforms differ.
  std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(301) * 157 * 4);
  for (int y = 0; y < 157; ++y)
    for (int x = 0; x < 301; ++x) {
      std::uint8_t* p = &bgrx[(static_cast<std::size_t>(y) * 301 + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / 300);
      // Blocks 7 pixels wide and 5 high alternate between 230 and 20, giving sharp edges.
      p[1] = static_cast<std::uint8_t>((x / 7 + y / 5) % 2 ? 230 : 20);
      p[2] = static_cast<std::uint8_t>(y * 255 / 156);
    }
  const auto jpeg = EncodeJpeg(bgrx.data(), 301, 157, 301 * 4, PixelLayout::BGRX, 85);
  int width = 0, height = 0;
  const auto reference = ReferencePixels(jpeg, width, height);
  dir.write("page.jpg", std::string(jpeg.begin(), jpeg.end()));
  FilePictures pictures;
  for (const Loader& load : Loaders()) {
    const std::string path = dir.file(std::string(load.name) + ".bmp");
    // Each loader saves to its own file, named after it.
    pictures.saveBmp(*load.into(pictures, dir.file("page.jpg"), path), path);
    const std::string bmp = test::ReadFile(path);
    // Rows are padded to a multiple of 4 bytes: 301 * 3 = 903 rounds up to 904.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    // 54 bytes of headers and no palette precede the pixels.
    ASSERT_EQ(bmp.size(), 54 + stride * height) << load.name;
    std::size_t differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * 3; ++x)
        differing += static_cast<std::uint8_t>(bmp[54 + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]) !=
                     reference[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3 + static_cast<std::size_t>(x)];
    EXPECT_EQ(differing, 0u) << load.name;
  }
}

TEST(JpegToBmpTest, APageDecodedBandByBandIntoItsFileIsTheSameBitmap) {
  TempDir dir;
  const auto jpeg = ColourJpeg(37, 23);
  // The reference is the whole page decoded in memory and written at once; 37 pixels take 111
  // bytes, padded to 112.
  WriteBmpFile(DecodeJpeg(jpeg), dir.file("whole.bmp"));
  const std::string whole = test::ReadFile(dir.file("whole.bmp"));
  ASSERT_EQ(whole.size(), 54u + 112u * 23u);
  const std::size_t stride = 112;
  // One row at a time, bands that do not divide the page, and the whole page in one band.
  for (std::size_t band : {stride, 5 * stride, 7 * stride + 3, 100 * stride}) {
    // The page is decoded into a hidden file in the folder, band bytes at a time.
    Bitmap parked = ParkJpegAsBmp(jpeg, dir.path(), 0, band);
    ASSERT_TRUE(parked.parked) << band;
    EXPECT_EQ(HiddenFiles(dir.path()), 0) << "a page in the making has no name a reader could see";
    // moveTo gives the file its name and returns whether that succeeded.
    ASSERT_TRUE(parked.parked->moveTo(dir.file("banded.bmp")));
    EXPECT_EQ(test::ReadFile(dir.file("banded.bmp")), whole) << "band of " << band << " bytes";
    EXPECT_EQ(HiddenFiles(dir.path()), 0);
  }
}

TEST(JpegToBmpTest, AParkedPageIsMovedIntoPlaceOrGoesWithItsHolder) {
  TempDir dir;
  const auto jpeg = ColourJpeg(20, 10);
  dir.write("page.jpg", std::string(jpeg.begin(), jpeg.end()));
  fs::create_directory(dir.file("out"));
  fs::create_directory(dir.file("elsewhere"));
  FilePictures pictures;
  // The reference comes from the in-memory loader.
  pictures.saveBmp(*pictures.loadJpeg(dir.file("page.jpg")), dir.file("reference.bmp"));
  const std::string reference = test::ReadFile(dir.file("reference.bmp"));

  // Moved into place, over an older bitmap.
  dir.write("out/page.bmp", "old");
  Picture picture = pictures.loadJpegBeside(dir.file("page.jpg"), dir.file("out/page.bmp"));
  EXPECT_EQ(UnnamedFiles(dir.file("out")), 1) << "parked in the folder of its bitmap, without a name";
  EXPECT_EQ(HiddenFiles(dir.file("out")), 0);
  EXPECT_EQ(picture->width, 20);
  // Saving to the path it was parked for gives the parked file that name, over the old one.
  pictures.saveBmp(*picture, dir.file("out/page.bmp"));
  EXPECT_EQ(test::ReadFile(dir.file("out/page.bmp")), reference);
  picture.reset();
  EXPECT_EQ(HiddenFiles(dir.file("out")), 0);
  EXPECT_EQ(test::ReadFile(dir.file("out/page.bmp")), reference) << "the moved file stays";

  // Saved somewhere else than expected, and where it could not be parked at all.
  picture = pictures.loadJpegBeside(dir.file("page.jpg"), dir.file("out/page.bmp"));
  pictures.saveBmp(*picture, dir.file("elsewhere/page.bmp"));
  EXPECT_EQ(test::ReadFile(dir.file("elsewhere/page.bmp")), reference);
  // Loading beside a folder that does not exist still gives a page. Saving into that folder fails
  // with failure 76, and saving elsewhere still works.
  picture = pictures.loadJpegBeside(dir.file("page.jpg"), dir.file("missing/page.bmp"));
  EXPECT_EQ(test::FailureNumber([&] { pictures.saveBmp(*picture, dir.file("missing/page.bmp")); }), 76);
  pictures.saveBmp(*picture, dir.file("out/again.bmp"));
  EXPECT_EQ(test::ReadFile(dir.file("out/again.bmp")), reference);

  // Never saved: the hidden file goes with the last holder, or with a program that ends
  // before it lets go; the bitmaps in place stay.
  picture = pictures.loadJpegBeside(dir.file("page.jpg"), dir.file("out/page.bmp"));
  picture.reset();
  EXPECT_EQ(HiddenFiles(dir.path()), 0);
  // RemoveUnfinishedFiles clears the hidden file even while the picture is still held.
  picture = pictures.loadJpegBeside(dir.file("page.jpg"), dir.file("out/page.bmp"));
  RemoveUnfinishedFiles();
  EXPECT_EQ(HiddenFiles(dir.path()), 0);
  EXPECT_EQ(test::ReadFile(dir.file("out/page.bmp")), reference);
}

// What the system says when a bitmap's bytes cannot be written, each error made to happen in
// the real write path (a child whose writes the kernel answers with that error): the number
// and text the user reads.
TEST(JpegToBmpTest, EachWriteErrorIsReportedAsWhatItIs) {
  TempDir dir;
  const std::string folder = dir.path();
  struct Case {
    int error;  // 0: a write that takes no byte and gives no reason
    long number;
    std::string text;
  };
  // ENOSPC and EDQUOT give failure 61, with the folder named in the text; EIO and a write that
  // takes nothing give 57; EACCES gives 70.
  const Case cases[] = {
      {ENOSPC, 61, "Disk full: no room left in " + folder},
      {EDQUOT, 61, "Disk full: the disk quota for " + folder + " is used up"},
      {EIO, 57, "Device I/O error"},
      {0, 57, "Device I/O error"},
      {EACCES, 70, "Permission denied"},
  };
  const auto jpeg = TestJpeg(64, 64);
  for (const Case& c : cases) {
    // Runs the write in a child process whose writes fail with c.error, and brings back the
    // failure it reports.
    const test::ChildFailure failure = test::FailureInChildWhoseWritesFail(c.error, [&] {
      WriteBmpFile(DecodeJpeg(jpeg), dir.file("page.bmp"));
    });
    EXPECT_EQ(failure.number, c.number) << c.error;
    EXPECT_EQ(failure.description, c.text) << c.error;
  }
  // No case leaves a bitmap or a hidden file behind.
  EXPECT_FALSE(fs::exists(dir.file("page.bmp")));
  EXPECT_EQ(HiddenFiles(folder), 0);
}

}  // namespace
}  // namespace rastelle
