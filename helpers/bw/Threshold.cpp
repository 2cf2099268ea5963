// SPDX-License-Identifier: GPL-3.0-or-later
#include "bw/Threshold.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "base/AsciiCase.h"
#include "base/Failure.h"
#include "platform/pictures/Jpeg.h"
#include "platform/posix/HiddenFiles.h"
#include "protocol/ConverterReport.h"

namespace fs = std::filesystem;

namespace rastelle::bw {

namespace {

constexpr int kJpegQuality = 100;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// The next header number of a PGM, skipping blanks and comments.
long HeaderNumber(FILE* in) {
  int c = std::fgetc(in);
  for (;;) {
    while (c != EOF && std::isspace(c)) c = std::fgetc(in);
    if (c != '#') break;
    while (c != EOF && c != '\n') c = std::fgetc(in);
  }
  long value = 0;
  bool any = false;
  while (c >= '0' && c <= '9' && value < 1'000'000) {
    value = value * 10 + (c - '0');
    any = true;
    c = std::fgetc(in);
  }
  if (!any) throw std::runtime_error("not a PGM header");
  return value;  // the blank after the number is consumed
}

}  // namespace

std::vector<std::uint8_t> EncodeGreyJpeg(const GreyImage& image, int quality) {
  return EncodeJpeg(image.pixels.data(), image.width, image.height, image.width, PixelLayout::Grey, quality);
}

namespace {

// Where a page's black-and-white rows go: a greyscale JPEG, or a portable bitmap (P4) that
// holds them exactly, eight pixels a byte, a set bit black.
class PageSink {
 public:
  PageSink(FILE* out, long width, long height, bool lossless) : out_(out), width_(width), lossless_(lossless) {
    if (lossless_) {
      packed_.resize(static_cast<std::size_t>((width + 7) / 8));
      std::fprintf(out, "P4\n%ld %ld\n", width, height);
    } else {
      jpeg_.emplace(out, static_cast<int>(width), static_cast<int>(height), kJpegQuality);
    }
  }
  // Rows of 0 (black) and 255 (white).
  void write(std::uint8_t* const* rows, long count) {
    if (!lossless_) return jpeg_->write(rows, static_cast<int>(count));
    for (long r = 0; r < count; ++r) {
      std::fill(packed_.begin(), packed_.end(), 0);
      for (long x = 0; x < width_; ++x)
        if (rows[r][x] == 0) packed_[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      std::fwrite(packed_.data(), 1, packed_.size(), out_);
    }
  }
  void finish() {
    if (jpeg_) jpeg_->finish();
  }

 private:
  FILE* out_;
  long width_;
  bool lossless_;
  std::optional<GreyJpegWriter> jpeg_;
  std::vector<std::uint8_t> packed_;
};

}  // namespace

void ConvertPage(const std::string& pgm, const std::string& jpeg, std::size_t bandBytes, bool lossless) {
  File in(std::fopen(pgm.c_str(), "rbe"), std::fclose);
  if (!in) throw std::runtime_error("cannot be read");
  if (std::fgetc(in.get()) != 'P' || std::fgetc(in.get()) != '5') throw std::runtime_error("not a binary PGM");
  const long width = HeaderNumber(in.get()), height = HeaderNumber(in.get()), maxval = HeaderNumber(in.get());
  if (width <= 0 || height <= 0 || maxval != 255) throw std::runtime_error("unsupported PGM");
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels)
    throw std::runtime_error(std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is more than a page can have");

  // Written under a hidden name and renamed when whole: a reader never sees half a page.
  PendingFile page(jpeg, ".threshold-");
  if (page.error() != 0) throw std::runtime_error("the page cannot be written");
  File out(::fdopen(::fcntl(page.fd(), F_DUPFD_CLOEXEC, 0), "wb"), std::fclose);
  if (!out) throw std::runtime_error("the page cannot be written");
  std::string failure;
  try {
    PageSink writer(out.get(), width, height, lossless);
    const long bandRows = std::clamp<long>(static_cast<long>(bandBytes) / width, 1, height);
    std::vector<std::uint8_t> band(static_cast<std::size_t>(bandRows * width));
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(bandRows));
    for (long top = 0; top < height && failure.empty(); top += bandRows) {
      const long count = std::min(bandRows, height - top);
      const std::size_t bytes = static_cast<std::size_t>(count * width);
      if (std::fread(band.data(), 1, bytes, in.get()) != bytes) {
        failure = "the page is cut short";
        break;
      }
      for (std::size_t i = 0; i < bytes; ++i) band[i] = band[i] >= 128 ? 255 : 0;
      for (long r = 0; r < count; ++r) rows[static_cast<std::size_t>(r)] = band.data() + r * width;
      writer.write(rows.data(), count);
    }
    if (failure.empty()) writer.finish();
  } catch (const Failure& f) {
    failure = f.description;
  }
  if (failure.empty() && (std::fflush(out.get()) != 0 || std::ferror(out.get()))) failure = "the page cannot be written";
  out.reset();
  if (failure.empty() && page.commit() != 0) failure = "the page cannot be written";
  if (!failure.empty()) throw std::runtime_error(failure);
}

// Less room than this after a page failed means the disk filled up under it.
constexpr std::uintmax_t kRoomForAPage = 8u << 20;

std::string ConvertFolder(const std::string& folder, bool lossless) {
  const char* const extension = lossless ? ".pbm" : ".jpg";
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && LowerAscii(entry.path().extension().string()) == ".pgm") pages.push_back(entry.path());
  // Pages are independent: two at a time, one on each core.
  std::vector<std::string> errors(pages.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < pages.size();) {
      fs::path target = pages[i];
      target.replace_extension(extension);
      try {
        ConvertPage(pages[i].string(), target.string(), kBandBytes, lossless);
      } catch (const std::exception& e) {
        const std::string full = NoRoomReason(folder, kRoomForAPage);
        errors[i] = full.empty() ? pages[i].filename().string() + ": " + e.what() : full;
      }
      std::error_code ec;
      fs::remove(pages[i], ec);
    }
  };
  std::thread helper(work);
  work();
  helper.join();
  std::string failed;
  for (const std::string& error : errors)
    if (!error.empty()) failed += (failed.empty() ? "" : "; ") + error;
  if (!failed.empty())
    for (fs::path page : pages) {
      std::error_code ec;
      fs::remove(page.replace_extension(extension), ec);
    }
  return failed;
}

}  // namespace rastelle::bw
