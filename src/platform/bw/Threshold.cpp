/*
 * Reads binary 8-bit PGM pages, sets each pixel to 0 or 255 around grey level 128, and encodes the
 * result as a greyscale JPEG at quality 100. ConvertFolder gathers every regular file whose
 * extension is .pgm in any letter case, then the calling thread and one helper take page indices
 * from a shared atomic counter. Each page writes only its own slot of the results vector, so no
 * lock is needed. Error texts are joined after the join, in listing order.
 */
#include "platform/bw/Threshold.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/AsciiCase.h"
#include "platform/pictures/JpegBmp.h"

namespace fs = std::filesystem;

namespace rastelle::bw {

namespace {

constexpr int kJpegQuality = 100;

// The next header number of a PGM, skipping blanks and comments.
int HeaderNumber(const std::vector<std::uint8_t>& b, std::size_t& i) {
  // Blanks and '#' comments may alternate, so both are skipped again until neither starts the next
  // byte.
  for (;;) {
    while (i < b.size() && std::isspace(b[i])) ++i;
    if (i < b.size() && b[i] == '#') {
      while (i < b.size() && b[i] != '\n') ++i;
      continue;
    }
    break;
  }
  long value = 0;
  std::size_t start = i;
  while (i < b.size() && b[i] >= '0' && b[i] <= '9' && value < 1'000'000) value = value * 10 + (b[i++] - '0');
  if (i == start) throw std::runtime_error("not a PGM header");
  return static_cast<int>(value);
}

}  // namespace

GreyImage ReadPgm(const std::vector<std::uint8_t>& b) {
  if (b.size() < 2 || b[0] != 'P' || b[1] != '5') throw std::runtime_error("not a binary PGM");
  std::size_t i = 2;
  GreyImage image;
  image.width = HeaderNumber(b, i);
  image.height = HeaderNumber(b, i);
  const int maxval = HeaderNumber(b, i);
  // Pixel bytes start right after this single byte, so skipping more blanks would eat pixels whose
  // values look like whitespace.
  ++i;  // the single blank after the header
  // Only maxval 255 is accepted, so each pixel is exactly one byte.
  if (image.width <= 0 || image.height <= 0 || maxval != 255) throw std::runtime_error("unsupported PGM");
  const std::size_t size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  // i can pass the end through the skip above, so it is tested before the subtraction, which could
  // otherwise wrap; bytes beyond the pixels are ignored.
  if (i > b.size() || b.size() - i < size) throw std::runtime_error("PGM cut short");
  image.pixels.assign(b.begin() + static_cast<std::ptrdiff_t>(i), b.begin() + static_cast<std::ptrdiff_t>(i + size));
  return image;
}

void Threshold(GreyImage& image) {
  // 127 becomes 0 and 128 becomes 255.
  for (std::uint8_t& p : image.pixels) p = p >= 128 ? 255 : 0;
}

std::vector<std::uint8_t> EncodeGreyJpeg(const GreyImage& image, int quality) {
  // The pixels are packed one byte each, so the row stride equals the width.
  return EncodeJpeg(image.pixels.data(), image.width, image.height, image.width, PixelLayout::Grey, quality);
}

namespace {

// One page: its JPEG written, its PGM gone. Returns the error text, empty when it went well.
std::string ConvertPage(const fs::path& pgm) {
  std::string error;
  try {
    std::ifstream in(pgm, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    GreyImage image = ReadPgm(bytes);
    // The file's bytes are freed before encoding, so only the image and the JPEG are held at once.
    bytes.clear();
    bytes.shrink_to_fit();
    Threshold(image);
    const std::vector<std::uint8_t> jpeg = EncodeGreyJpeg(image, kJpegQuality);
    fs::path target = pgm;
    target.replace_extension(".jpg");
    std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                  static_cast<std::streamsize>(jpeg.size()));
  } catch (const std::exception& e) {
    error = pgm.filename().string() + ": " + e.what() + "\n";
  }
  std::error_code ec;
  // Removal is attempted whether or not the page converted; the error code keeps a failed removal
  // from throwing.
  fs::remove(pgm, ec);
  return error;
}

}  // namespace

int ConvertFolder(const std::string& folder, std::string& errors) {
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && LowerAscii(entry.path().extension().string()) == ".pgm") pages.push_back(entry.path());
  // Pages are independent: two at a time, one on each core.
  std::vector<std::string> results(pages.size());
  // next++ is atomic, so each index is taken by exactly one thread.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < pages.size();) results[i] = ConvertPage(pages[i]);
  };
  std::thread helper(work);
  work();
  helper.join();
  int failed = 0;
  for (const std::string& error : results) {
    errors += error;
    failed += error.empty() ? 0 : 1;
  }
  return failed;
}

}  // namespace rastelle::bw
