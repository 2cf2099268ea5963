// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/PageRows.h"

#include <cstring>
#include <vector>

#include "pages/Depths.h"
#include "pages/Jpeg.h"
#include "pages/Png.h"
#include "pages/Pnm.h"

namespace rastelle {

namespace {

class BitmapRows : public PageRows {
 public:
  explicit BitmapRows(const Bitmap& page)
      : PageRows(page.width, page.height, page.bits, page.dotsPerInch), page_(page), next_(page.height - 1) {}
  // Only rowBytes() of each row is copied, leaving out the stride's padding; next_ walks down from
  // the block's last row, the page's top.
  void read(std::uint8_t* const* rows, int count) override {
    for (int i = 0; i < count; ++i, --next_)  // the pixel block keeps the top row last
      std::memcpy(rows[i], page_.pixels + static_cast<std::size_t>(next_) * page_.stride, rowBytes());
  }

 private:
  // A reference: the bitmap must outlive these rows.
  const Bitmap& page_;
  int next_;
};

class JpegPageRows : public PageRows {
 public:
  // The base is built before jpeg_, so the decoder is still in `jpeg` when its sizes are read, not
  // yet moved.
  explicit JpegPageRows(std::unique_ptr<JpegRows> jpeg)
      : PageRows(jpeg->width(), jpeg->height(), jpeg->bits(), jpeg->dotsPerInch()), jpeg_(std::move(jpeg)) {}
  void read(std::uint8_t* const* rows, int count) override { jpeg_->read(rows, count); }

 private:
  std::unique_ptr<JpegRows> jpeg_;
};

class ConvertedRows : public PageRows {
 public:
  // from_ is declared before row_ and in_, so both are built from the moved decoder, not the empty
  // argument.
  ConvertedRows(std::unique_ptr<PageRows> from, int bits, OneBit oneBit)
      : PageRows(from->width(), from->height(), bits, from->dotsPerInch()),
        from_(std::move(from)),
        row_(from_->bits(), bits, width(), oneBit),
        in_(from_->rowBytes()) {}
  // Each row is read at the source depth into in_, sized for that depth, then converted into the
  // caller's row; a band is done row by row.
  void read(std::uint8_t* const* rows, int count) override {
    for (int i = 0; i < count; ++i) {
      std::uint8_t* in = in_.data();
      from_->read(&in, 1);
      row_.convert(in, rows[i]);
    }
  }

 private:
  std::unique_ptr<PageRows> from_;
  RowConverter row_;  // keeps a dithered row's error for the next band's first row
  std::vector<std::uint8_t> in_;
};

}  // namespace

std::unique_ptr<PageRows> RowsOf(const Bitmap& page) { return std::make_unique<BitmapRows>(page); }

std::unique_ptr<PageRows> RowsOfImage(std::span<const std::uint8_t> bytes) {
  if (IsPnm(bytes)) return PnmRowsOf(bytes);
  // Anything not a portable map is tried as a JPEG, and JpegRows raises 481 for what is none.
  return std::make_unique<JpegPageRows>(std::make_unique<JpegRows>(bytes));
}

Bitmap DecodePageImage(std::span<const std::uint8_t> bytes) {
  if (IsPnm(bytes)) return DecodePnm(bytes);
  // A PNG is known by its signature; the rest falls to the JPEG decoder.
  return IsPng(bytes) ? DecodePng(bytes) : DecodeJpeg(bytes);
}

std::unique_ptr<PageRows> RowsAtDepth(std::unique_ptr<PageRows> rows, int bits, OneBit oneBit) {
  // At the same depth the rows come back as they are, with no converting layer.
  if (rows->bits() == bits) return rows;
  return std::make_unique<ConvertedRows>(std::move(rows), bits, oneBit);
}

}  // namespace rastelle
