// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JPEG pages: decoded straight into a bitmap's pixel block, or a few rows at a time; and
// encoded, whole or a few rows at a time.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pages/Bitmap.h"
#include "pages/InvalidPicture.h"
#include "sys/MappedBytes.h"

struct jpeg_decompress_struct;
struct jpeg_compress_struct;

namespace rastelle {

// A JPEG decoded from the top row down, a few rows at a time: a greyscale one a byte a
// pixel, any other in blue-green-red order. Raises 481 "Invalid picture: <the decoder's
// reason>" for what is no JPEG, or a page above kMaxPicturePixels, and for a file damaged
// beyond repair while reading.
class JpegRows {
 public:
  explicit JpegRows(std::span<const std::uint8_t> jpeg);  // reads the header; keep `jpeg` alive
  ~JpegRows();
  JpegRows(const JpegRows&) = delete;
  JpegRows& operator=(const JpegRows&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int bits() const { return bits_; }                // 8 for a greyscale JPEG, else 24
  int dotsPerInch() const { return dotsPerInch_; }  // from the JFIF header; 0 when it has none
  // Bytes of a bitmap row: the pixels padded to a multiple of 4.
  std::size_t stride() const;
  // Decodes the next `count` rows into `rows[0..count)`, width * bits / 8 bytes each.
  void read(std::uint8_t* const* rows, int count);

  struct ErrorJump;

 private:
  bool ReadHeader(std::span<const std::uint8_t> jpeg);
  bool StartDecoding();
  bool Read(std::uint8_t* const* rows, int count, int& done);

  std::unique_ptr<jpeg_decompress_struct> info_;
  std::unique_ptr<ErrorJump> error_;
  bool created_ = false;
  int width_ = 0, height_ = 0, bits_ = 24, dotsPerInch_ = 0, next_ = 0;
};

// The whole page in memory, as the bitmap's pixel block of its depth.
Bitmap DecodeJpeg(std::span<const std::uint8_t> jpeg);

// A greyscale JPEG written to `out` a few rows at a time, from the top row down, so that a
// page's memory does not grow with its size. Raises 51 with the encoder's reason when the
// JPEG cannot be made or written. A resolution above 0 goes into the JFIF header.
class GreyJpegWriter {
 public:
  GreyJpegWriter(std::FILE* out, int width, int height, int quality, int dotsPerInch = 0);
  ~GreyJpegWriter();
  GreyJpegWriter(const GreyJpegWriter&) = delete;
  GreyJpegWriter& operator=(const GreyJpegWriter&) = delete;

  // Encodes the next `count` rows, `width` bytes each.
  void write(std::uint8_t* const* rows, int count);
  // Ends the JPEG after its last row.
  void finish();

 private:
  bool Start(std::FILE* out, int width, int height, int quality, int dotsPerInch);
  bool Write(std::uint8_t* const* rows, int count);
  bool Finish();

  std::unique_ptr<jpeg_compress_struct> info_;
  std::unique_ptr<JpegRows::ErrorJump> error_;
};

// A greyscale JPEG of the rows (from the top row down, `width` bytes each), made in memory as
// GreyJpegWriter makes one. Raises as GreyJpegWriter does.
std::vector<std::uint8_t> GreyJpegOf(std::uint8_t* const* rows, int width, int height, int quality);

// Pixels to encode: grey (1 byte), red-green-blue or blue-green-red (3 bytes, the latter a
// bitmap's), or blue-green-red with an unused fourth byte. A resolution above 0 goes into the
// JFIF header.
// JFIF header. `bottomUp`: the rows come from the bottom of the picture up, as a bitmap keeps them.
enum class PixelLayout { Grey, RGB, BGR, BGRX };
std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* pixels, int width, int height, int pitch, PixelLayout layout,
                                     int quality, int dotsPerInch = 0, bool bottomUp = false);

// Writes the page (24 bits in colour, 8 or 1 bit in grey) as a JPEG of `quality` with its
// resolution, replacing the file at `path` only when the whole file is written.
void WriteJpegFile(const Bitmap& page, const std::string& path, int quality);

}  // namespace rastelle
