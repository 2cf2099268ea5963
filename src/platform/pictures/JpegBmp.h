// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JPEG decoding straight into a bitmap's pixel block, and the bitmap file around it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/Pictures.h"
#include "protocol/RenderLimits.h"

struct jpeg_decompress_struct;
struct jpeg_compress_struct;

namespace rastelle {

// Bytes in an anonymous mapping of their own, zero-filled: they go back to the system the
// moment they go, on whatever thread, instead of staying in that thread's heap.
class MappedBytes {
 public:
  explicit MappedBytes(std::size_t size = 0);
  ~MappedBytes();
  MappedBytes(MappedBytes&& other) noexcept { *this = std::move(other); }
  MappedBytes& operator=(MappedBytes&& other) noexcept;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  operator std::span<const std::uint8_t>() const { return {data_, size_}; }
  // Keeps only the first `size` bytes in view.
  void shrink(std::size_t size) { size_ = std::min(size, size_); }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0, mapped_ = 0;
};

// A JPEG decoded from the top row down, a few rows at a time, each row in blue-green-red
// order. Raises 481 "Invalid picture: <the decoder's reason>" for what is no JPEG, or a
// page above kMaxPicturePixels, and for a file damaged beyond repair while reading.
class JpegRows {
 public:
  explicit JpegRows(std::span<const std::uint8_t> jpeg);  // reads the header; keep `jpeg` alive
  ~JpegRows();
  JpegRows(const JpegRows&) = delete;
  JpegRows& operator=(const JpegRows&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // Bytes of a bitmap row: the pixels padded to a multiple of 4.
  std::size_t stride() const;
  // Decodes the next `count` rows into `rows[0..count)`, width * 3 bytes each.
  void read(std::uint8_t* const* rows, int count);

  struct ErrorJump;

 private:
  bool ReadHeader(std::span<const std::uint8_t> jpeg);
  bool StartDecoding();
  bool Read(std::uint8_t* const* rows, int count, int& done);

  std::unique_ptr<jpeg_decompress_struct> info_;
  std::unique_ptr<ErrorJump> error_;
  bool created_ = false;
  int width_ = 0, height_ = 0, next_ = 0;
};

// The whole page in memory, as the bitmap's pixel block.
Bitmap DecodeJpeg(std::span<const std::uint8_t> jpeg);

// A greyscale JPEG written to `out` a few rows at a time, from the top row down, so that a
// page's memory does not grow with its size. Raises 51 with the encoder's reason when the
// JPEG cannot be made or written.
class GreyJpegWriter {
 public:
  GreyJpegWriter(std::FILE* out, int width, int height, int quality);
  ~GreyJpegWriter();
  GreyJpegWriter(const GreyJpegWriter&) = delete;
  GreyJpegWriter& operator=(const GreyJpegWriter&) = delete;

  // Encodes the next `count` rows, `width` bytes each.
  void write(std::uint8_t* const* rows, int count);
  // Ends the JPEG after its last row.
  void finish();

 private:
  bool Start(std::FILE* out, int width, int height, int quality);
  bool Write(std::uint8_t* const* rows, int count);
  bool Finish();

  std::unique_ptr<jpeg_compress_struct> info_;
  std::unique_ptr<JpegRows::ErrorJump> error_;
};

// Pixels to encode: grey (1 byte), red-green-blue (3 bytes), or blue-green-red with an unused
// fourth byte.
enum class PixelLayout { Grey, RGB, BGRX };
std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* pixels, int width, int height, int pitch, PixelLayout layout,
                                     int quality);
std::array<std::uint8_t, 54> BmpHeader(const Bitmap& picture);
// Writes the whole file beside `path` where no reader sees it, then moves it into place.
void WriteBmpFile(const Bitmap& picture, const std::string& path);

// A finished bitmap file waiting to be moved into place: unnamed where the file system allows
// it (held open), else under a hidden name. Gone when the last holder lets go of it unmoved.
class ParkedFile {
 public:
  explicit ParkedFile(std::string path) : path_(std::move(path)) {}
  ParkedFile(int fd, std::string folder) : folder_(std::move(folder)), fd_(fd) {}
  ~ParkedFile();
  ParkedFile(const ParkedFile&) = delete;
  ParkedFile& operator=(const ParkedFile&) = delete;
  // Puts the file at `path`, replacing what is there; false (errno set) when it cannot.
  bool moveTo(const std::string& path);

 private:
  std::mutex mutex_;
  std::string path_;    // a named file
  std::string folder_;  // where an unnamed file lives
  int fd_ = -1;         // an unnamed file
  bool moved_ = false;
};

// Removes every hidden bitmap file not yet in place: for a program ending in the middle of
// a run, whose objects are never destroyed.
void RemoveUnfinishedBitmaps();

inline constexpr std::size_t kBandBytes = 1 << 20;  // decoded rows held at a time while parking

// Decodes `jpeg` a band of rows at a time into a hidden bitmap file in `folder`, so that the
// page never sits whole in memory. Raises as DecodeJpeg does; when the file cannot be made
// or written there, decoding still runs to its end and the result has no `parked` file.
Bitmap ParkJpegAsBmp(std::span<const std::uint8_t> jpeg, const std::string& folder,
                     std::size_t bandBytes = kBandBytes);

// A whole file, in a mapping of its own.
MappedBytes ReadWholeFile(const std::string& path);

}  // namespace rastelle
