// SPDX-License-Identifier: GPL-3.0-or-later
#include "bw/Threshold.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "base/AsciiCase.h"
#include "base/Failure.h"
#include "pages/Bmp.h"
#include "pages/Depths.h"
#include "pages/Jpeg.h"
#include "protocol/ConverterReport.h"
#include "sys/WriteThenRename.h"
#include "sys/Io.h"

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

// Where a page's black-and-white rows go, from the top row down.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // Rows of 0 (black) and 255 (white); a band starts on a multiple of 8 rows.
  virtual void write(std::uint8_t* const* rows, long count) = 0;
  virtual void finish() {}
};

// A greyscale JPEG.
class JpegSink : public PageSink {
 public:
  JpegSink(FILE* out, long width, long height)
      : jpeg_(out, static_cast<int>(width), static_cast<int>(height), kJpegQuality) {}
  void write(std::uint8_t* const* rows, long count) override { jpeg_.write(rows, static_cast<int>(count)); }
  void finish() override { jpeg_.finish(); }

 private:
  GreyJpegWriter jpeg_;
};

// A portable bitmap (P4) that holds the rows exactly, eight pixels a byte, a set bit black.
class PbmSink : public PageSink {
 public:
  PbmSink(FILE* out, long width, long height)
      : out_(out), width_(width), packed_(static_cast<std::size_t>((width + 7) / 8)) {
    std::fprintf(out, "P4\n%ld %ld\n", width, height);
  }
  void write(std::uint8_t* const* rows, long count) override {
    for (long r = 0; r < count; ++r) {
      std::fill(packed_.begin(), packed_.end(), 0);
      for (long x = 0; x < width_; ++x)
        if (rows[r][x] == 0) packed_[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      std::fwrite(packed_.data(), 1, packed_.size(), out_);
    }
  }

 private:
  FILE* out_;
  long width_;
  std::vector<std::uint8_t> packed_;
};

// Eight pixels as the bits of a byte, the first pixel highest, a set bit for each pixel
// darker than the middle grey: their top bits gathered by one multiplication.
std::uint8_t DarkBits(const std::uint8_t* eight) {
  std::uint64_t pixels;
  std::memcpy(&pixels, eight, 8);
  return static_cast<std::uint8_t>((~pixels >> 7 & 0x0101010101010101u) * 0x8040201008040201u >> 56);
}

// Rows as a quality-100 greyscale JPEG of them decodes. An 8 x 8 block decodes alike
// wherever it stands, so each pattern of black and white goes through the codec once, and a
// page's few thousand patterns stand for its hundred thousand blocks.
class JpegRoundTrip {
 public:
  explicit JpegRoundTrip(long width) : width_(width) {}

  // Rows of a band that starts on a block row; a block cut short at the page's right or
  // bottom edge repeats its last column or row, as the encoder fills it.
  void apply(std::uint8_t* const* rows, long count) {
    const long across = (width_ + 7) / 8;
    patterns_.clear();
    for (long top = 0; top < count; top += 8)
      for (long b = 0; b < across; ++b) patterns_.push_back(PatternAt(rows + top, std::min<long>(8, count - top), b));
    Learn(patterns_);
    // Runs of one pattern (white, mostly) are looked up once.
    std::uint64_t last = patterns_.empty() ? 0 : ~patterns_.front();
    const Decoded* block = nullptr;
    for (long top = 0, i = 0; top < count; top += 8) {
      const long height = std::min<long>(8, count - top);
      for (long b = 0; b < across; ++b, ++i) {
        if (const std::uint64_t p = patterns_[static_cast<std::size_t>(i)]; p != last || !block)
          block = &decoded_.at(last = p);
        if (block->same) continue;
        const long left = b * 8, wide = std::min<long>(8, width_ - left);
        for (long y = 0; y < height; ++y)
          std::memcpy(rows[top + y] + left, block->pixels.data() + 8 * y, static_cast<std::size_t>(wide));
      }
    }
  }

 private:
  struct Decoded {
    std::array<std::uint8_t, 64> pixels;
    bool same;  // as black and white as it went in
  };
  static constexpr std::size_t kMostKept = 1 << 17;  // about 10 MB of blocks
  static constexpr long kBlocksAcross = 512;         // of the picture that decodes new patterns

  // A set bit for each black pixel, row by row from the block's top left.
  std::uint64_t PatternAt(std::uint8_t* const* rows, long height, long block) const {
    const long left = block * 8;
    std::uint64_t pattern = 0;
    if (height == 8 && left + 8 <= width_) {
      for (long y = 0; y < 8; ++y) pattern = pattern << 8 | DarkBits(rows[y] + left);
      return pattern;
    }
    for (long y = 0; y < 8; ++y) {
      const std::uint8_t* row = rows[std::min(y, height - 1)];
      for (long x = 0; x < 8; ++x) pattern = pattern << 1 | (row[std::min(left + x, width_ - 1)] == 0);
    }
    return pattern;
  }

  // Decodes the patterns not seen yet, all in one picture.
  void Learn(const std::vector<std::uint64_t>& patterns) {
    const auto distinct = [](std::vector<std::uint64_t> all) {
      std::sort(all.begin(), all.end());
      all.erase(std::unique(all.begin(), all.end()), all.end());
      return all;
    };
    std::vector<std::uint64_t> unseen;
    for (std::size_t i = 0; i < patterns.size(); ++i)
      if ((i == 0 || patterns[i] != patterns[i - 1]) && !decoded_.contains(patterns[i])) unseen.push_back(patterns[i]);
    if (unseen.empty()) return;
    unseen = distinct(std::move(unseen));
    if (decoded_.size() + unseen.size() > kMostKept) {  // the band's own patterns, learnt anew
      decoded_.clear();
      unseen = distinct(patterns);
    }
    const long blocks = static_cast<long>(unseen.size());
    const long across = std::min(blocks, kBlocksAcross), down = (blocks + across - 1) / across;
    const long width = across * 8, height = down * 8;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height), 255);
    for (long i = 0; i < blocks; ++i)
      for (int bit = 0; bit < 64; ++bit)
        if (unseen[static_cast<std::size_t>(i)] >> (63 - bit) & 1)
          pixels[static_cast<std::size_t>((i / across * 8 + bit / 8) * width + i % across * 8 + bit % 8)] = 0;
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
    for (long y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = pixels.data() + y * width;

    const std::vector<std::uint8_t> jpeg =
        GreyJpegOf(rows.data(), static_cast<int>(width), static_cast<int>(height), kJpegQuality);
    JpegRows decoder(jpeg);
    decoder.read(rows.data(), static_cast<int>(height));
    for (long i = 0; i < blocks; ++i) {
      const std::uint64_t pattern = unseen[static_cast<std::size_t>(i)];
      Decoded& block = decoded_[pattern];
      for (long y = 0; y < 8; ++y) {
        const std::uint8_t* row = rows[static_cast<std::size_t>(i / across * 8 + y)];
        std::memcpy(block.pixels.data() + 8 * y, row + i % across * 8, 8);
      }
      block.same = true;
      for (int bit = 0; bit < 64; ++bit)
        block.same &= block.pixels[static_cast<std::size_t>(bit)] == (pattern >> (63 - bit) & 1 ? 0 : 255);
    }
  }

  long width_;
  std::vector<std::uint64_t> patterns_;  // of the band's blocks, row by row
  std::unordered_map<std::uint64_t, Decoded> decoded_;
};

// A Windows bitmap exactly as the program writes one for the page: bottom-up rows padded to
// four bytes with zeros, a grey palette, 8 bits a pixel or 1 (a set bit black). The bands
// come from the top and go where they belong in a file of its full size.
class BmpSink : public PageSink {
 public:
  BmpSink(PendingFile& file, long width, long height, int depth, int dotsPerInch, bool lossless)
      : file_(file), height_(height) {
    picture_.width = static_cast<int>(width);
    picture_.height = static_cast<int>(height);
    picture_.bits = depth;
    picture_.dotsPerInch = dotsPerInch;
    picture_.stride = StrideFor(picture_.width, depth);
    header_ = BmpHeader(picture_);
    if (!lossless) look_.emplace(width);
    if (::ftruncate(file_.fd(), static_cast<off_t>(header_.size() + picture_.size())) != 0) file_.fail(errno);
    Put(header_.data(), header_.size(), 0);
  }

  void write(std::uint8_t* const* rows, long count) override {
    if (look_) look_->apply(rows, count);
    band_.assign(static_cast<std::size_t>(count) * picture_.stride, 0);
    for (long r = 0; r < count; ++r)
      PutRow(rows[r], band_.data() + static_cast<std::size_t>(count - 1 - r) * picture_.stride);
    const std::size_t below = static_cast<std::size_t>(height_ - top_ - count) * picture_.stride;  // rows under the band
    Put(band_.data(), band_.size(), header_.size() + below);
    top_ += count;
  }

 private:
  void PutRow(const std::uint8_t* in, std::uint8_t* out) const {
    const auto width = static_cast<std::size_t>(picture_.width);
    if (picture_.bits == 8) return static_cast<void>(std::memcpy(out, in, width));
    std::size_t x = 0;
    for (; x + 8 <= width; x += 8) out[x / 8] = DarkBits(in + x);
    for (; x < width; ++x)
      if (in[x] < 128) out[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
  }

  void Put(const std::uint8_t* bytes, std::size_t size, std::size_t offset) {
    if (file_.error() != 0) return;
    if (const int error = WriteAll(file_.fd(), bytes, size, static_cast<off_t>(offset)); error != 0) file_.fail(error);
  }

  PendingFile& file_;
  long height_;
  long top_ = 0;
  Bitmap picture_;
  std::vector<std::uint8_t> header_, band_;
  std::optional<JpegRoundTrip> look_;
};

// Grey 128 and above becomes white, the rest black; eight pixels at a time, by their top bits.
void Threshold(std::uint8_t* pixels, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, pixels + i, 8);
    eight = (eight >> 7 & 0x0101010101010101u) * 0xFF;
    std::memcpy(pixels + i, &eight, 8);
  }
  for (; i < count; ++i) pixels[i] = pixels[i] >= 128 ? 255 : 0;
}

}  // namespace

void ConvertPage(const std::string& pgm, const std::string& target, std::size_t bandBytes, const PageKind& kind) {
  File in(std::fopen(pgm.c_str(), "rbe"), std::fclose);
  if (!in) throw std::runtime_error("cannot be read");
  if (std::fgetc(in.get()) != 'P' || std::fgetc(in.get()) != '5') throw std::runtime_error("not a binary PGM");
  const long width = HeaderNumber(in.get()), height = HeaderNumber(in.get()), maxval = HeaderNumber(in.get());
  if (width <= 0 || height <= 0 || maxval != 255) throw std::runtime_error("unsupported PGM");
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels)
    throw std::runtime_error(std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is more than a page can have");

  // Written under a hidden name and renamed when whole: a reader never sees half a page.
  PendingFile page(target, ".threshold-");
  if (page.error() != 0) throw std::runtime_error("the page cannot be written");
  File out(::fdopen(::fcntl(page.fd(), F_DUPFD_CLOEXEC, 0), "wb"), std::fclose);
  if (!out) throw std::runtime_error("the page cannot be written");
  std::string failure;
  try {
    std::unique_ptr<PageSink> writer;
    if (kind.bmpDepth != 0)
      writer = std::make_unique<BmpSink>(page, width, height, kind.bmpDepth, kind.dotsPerInch, kind.lossless);
    else if (kind.lossless)
      writer = std::make_unique<PbmSink>(out.get(), width, height);
    else
      writer = std::make_unique<JpegSink>(out.get(), width, height);
    // Whole blocks of 8 rows a band, for the bitmaps that look as the JPEG would.
    const long bandRows = std::min(height, std::max<long>(8, static_cast<long>(bandBytes) / width / 8 * 8));
    std::vector<std::uint8_t> band(static_cast<std::size_t>(bandRows * width));
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(bandRows));
    for (long top = 0; top < height && failure.empty(); top += bandRows) {
      const long count = std::min(bandRows, height - top);
      const std::size_t bytes = static_cast<std::size_t>(count * width);
      if (std::fread(band.data(), 1, bytes, in.get()) != bytes) {
        failure = "the page is cut short";
        break;
      }
      Threshold(band.data(), bytes);
      for (long r = 0; r < count; ++r) rows[static_cast<std::size_t>(r)] = band.data() + r * width;
      writer->write(rows.data(), count);
    }
    if (failure.empty()) writer->finish();
  } catch (const Failure& f) {
    failure = f.description;
  }
  if (failure.empty() && (std::fflush(out.get()) != 0 || std::ferror(out.get()))) failure = "the page cannot be written";
  out.reset();
  if (failure.empty() && page.commit() != 0) failure = "the page cannot be written";
  if (!failure.empty()) throw std::runtime_error(failure);
}

std::string PageExtension(const PageKind& kind) {
  if (kind.bmpDepth != 0) return ".bmp";
  return kind.lossless ? ".pbm" : ".jpg";
}

// Less room than this after a page failed means the disk filled up under it.
constexpr std::uintmax_t kRoomForAPage = 8u << 20;

std::string ConvertFolder(const std::string& folder, const PageKind& kind) {
  const std::string extension = PageExtension(kind);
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
        ConvertPage(pages[i].string(), target.string(), kBandBytes, kind);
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
