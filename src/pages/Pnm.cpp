// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/Pnm.h"

#include <cstring>
#include <string>

#include "pages/Depths.h"
#include "pages/InvalidPicture.h"

namespace rastelle {

namespace {

// The kinds by their magic number's second character.
struct Kind {
  // The character after the 'P' that names the kind.
  char magic;
  // Bits per pixel of both the file's rows and the bitmap's rows.
  int bits;
  bool levels;  // a maximum value follows the size
};
// P4 holds 1 bit a pixel with no maximum value, P5 8 bits and P6 24 bits. Any other second
// character, the plain-text P1 to P3 among them, is no kind.
constexpr Kind kKinds[] = {{'4', 1, false}, {'5', 8, true}, {'6', 24, true}};

// Null when there are fewer than two bytes, when the first byte is not 'P', or when the second
// byte matches no entry of kKinds.
const Kind* KindOf(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P') return nullptr;
  for (const Kind& kind : kKinds)
    if (bytes[1] == kind.magic) return &kind;
  return nullptr;
}

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Digits are read one at a time, so "4294967296" is refused at its tenth digit, before the value
// can overflow.
constexpr std::uint64_t kLargestNumber = 0xFFFFFFFF;  // more than any page; checked later

// The header's numbers, after the magic number, with blanks and comments between them.
class Header {
 public:
  explicit Header(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Leaves at_ on the first byte after the digits, so the next number, or pixels(), starts there.
  // For "P5 640 480 255" the three calls give 640, 480 and 255.
  std::uint64_t number(const char* what) {
    SkipBlanksAndComments();
    if (at_ == bytes_.size()) RaiseInvalidPicture(std::string("the header ends before its ") + what);
    if (!IsDigit(bytes_[at_])) RaiseInvalidPicture(std::string("the header has no ") + what);
    std::uint64_t value = 0;
    for (; at_ < bytes_.size() && IsDigit(bytes_[at_]); ++at_) {
      value = value * 10 + (bytes_[at_] - '0');
      if (value > kLargestNumber) RaiseInvalidPicture(std::string("the ") + what + " is out of range");
    }
    return value;
  }

  // The pixels, after the one blank that ends the header.
  std::span<const std::uint8_t> pixels() {
    // Comments and blanks are not skipped here: the byte right after the last number must be the
    // single blank. For "255\n" the pixels start after the '\n'.
    if (at_ == bytes_.size() || !IsBlank(bytes_[at_])) RaiseInvalidPicture("the header does not end in a blank");
    return bytes_.subspan(at_ + 1);
  }

 private:
  // A comment stops before its line end, and the next pass of the loop skips that line end as a
  // blank.
  void SkipBlanksAndComments() {
    while (at_ < bytes_.size()) {
      if (IsBlank(bytes_[at_])) {
        ++at_;
      } else if (bytes_[at_] == '#') {
        while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r') ++at_;
      } else {
        break;
      }
    }
  }

  std::span<const std::uint8_t> bytes_;
  // Starts past the two-byte magic number that KindOf has already checked.
  std::size_t at_ = 2;
};

// One row of the file into the bitmap's row.
void PutRow(const std::uint8_t* in, std::uint8_t* out, int width, int bits, std::size_t bytes) {
  // 24-bit rows have red and blue swapped between the file's order and the bitmap's, and 1-bit
  // rows have every bit inverted.
  if (bits == 24) {
    SwapRedAndBlue(in, out, width);
  } else if (bits == 1) {
    InvertBits(in, out, width);  // in the file a set bit is black
  } else {
    // 8-bit grey needs no change, so the file row is copied byte for byte.
    std::memcpy(out, in, bytes);
  }
}

}  // namespace

bool IsPnm(std::span<const std::uint8_t> bytes) { return KindOf(bytes) != nullptr; }

namespace {

class PnmRows : public PageRows {
 public:
  // The file's row length serves both as the step between file rows and as the byte count PutRow
  // copies.
  PnmRows(std::span<const std::uint8_t> pixels, int width, int height, int bits)
      : PageRows(width, height, bits, 0), pixels_(pixels), fileRowBytes_(rowBytes()) {}

  // Rows come out in file order, top row first. next_ carries on across calls, so a caller may
  // read the page in bands of any size.
  void read(std::uint8_t* const* rows, int count) override {
    for (int i = 0; i < count; ++i, ++next_)
      PutRow(pixels_.data() + static_cast<std::size_t>(next_) * fileRowBytes_, rows[i], width(), bits(), fileRowBytes_);
  }

 private:
  std::span<const std::uint8_t> pixels_;
  std::size_t fileRowBytes_;
  int next_ = 0;
};

}  // namespace

std::unique_ptr<PageRows> PnmRowsOf(std::span<const std::uint8_t> bytes) {
  const Kind* kind = KindOf(bytes);
  if (!kind) RaiseInvalidPicture("not a binary portable bitmap, grey map or pixmap");
  Header header(bytes);
  const std::uint64_t width = header.number("width");
  const std::uint64_t height = header.number("height");
  if (kind->levels)
    if (const std::uint64_t top = header.number("maximum value"); top != 255)
      RaiseInvalidPicture("the maximum value is " + std::to_string(top) + "; only 255 is read");
  // The size is range-checked here, before width and height are used to size rows or are narrowed
  // to int.
  CheckPageSize(width, height);
  const std::span<const std::uint8_t> pixels = header.pixels();
  // Rows are unpadded and rounded up to whole bytes. Width 10 gives (10 + 7) / 8 = 2 bytes at 1
  // bit, and 30 bytes at 24 bits.
  const std::size_t rowBytes = (width * static_cast<std::uint64_t>(kind->bits) + 7) / 8;
  // Dividing avoids multiplying rowBytes by height. Bytes beyond the last row are accepted.
  if (pixels.size() / rowBytes < height) RaiseInvalidPicture("the pixels are cut short");
  // The rows point into `bytes` and do not copy them.
  return std::make_unique<PnmRows>(pixels, static_cast<int>(width), static_cast<int>(height), kind->bits);
}

Bitmap DecodePnm(std::span<const std::uint8_t> bytes) {
  const std::unique_ptr<PageRows> rows = PnmRowsOf(bytes);
  // The file carries no resolution, so the page is made without one.
  NewPage made = MakePage(rows->width(), rows->height(), rows->bits());
  const Bitmap& page = made.page;
  // read() hands back rows top first, so y counts down from the bitmap's last stored row.
  for (int y = page.height - 1; y >= 0; --y) {  // the file starts with the top row, the bitmap ends with it
    std::uint8_t* row = made.pixels + static_cast<std::size_t>(y) * page.stride;
    rows->read(&row, 1);
  }
  return made.page;
}

}  // namespace rastelle
