// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/Tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "pages/Depths.h"
#include "sys/PathParts.h"
#include "sys/SystemErrors.h"

namespace rastelle {

namespace {

constexpr std::size_t kStripBytes = 256 << 10;  // uncompressed rows a strip holds, about
// Deflate rather than LZW: smaller and faster on every page measured. Level 3 of the
// library's deflater is as fast as its level 1 on 300 dpi pages and gives smaller files.
constexpr int kDeflateLevel = 3;

// libtiff reads and writes the hidden file through these.
PageFile& FileOf(thandle_t handle) { return *static_cast<PageFile*>(handle); }
tmsize_t ReadBytes(thandle_t handle, void* bytes, tmsize_t size) {
  return static_cast<tmsize_t>(FileOf(handle).read(bytes, static_cast<std::size_t>(size)));
}
tmsize_t WriteBytes(thandle_t handle, void* bytes, tmsize_t size) {
  FileOf(handle).write(bytes, static_cast<std::size_t>(size));
  return FileOf(handle).error() == 0 ? size : -1;
}
toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  PageFile& file = FileOf(handle);
  const toff_t from = whence == SEEK_CUR ? file.position() : whence == SEEK_END ? file.size() : 0;
  file.seek(from + offset);
  return file.position();
}
int CloseNothing(thandle_t) { return 0; }  // the PageFile owns the descriptor
toff_t Size(thandle_t handle) { return FileOf(handle).size(); }
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

// The library's messages are kept for the failure's text, never printed.
int KeepReason(TIFF*, void* reason, const char* module, const char* format, va_list args) {
  char text[300];
  std::vsnprintf(text, sizeof text, format, args);
  try {
    *static_cast<std::string*>(reason) = module && *module ? std::string(module) + ": " + text : text;
  } catch (...) {  // nothing may unwind through the library
  }
  return 1;
}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// How each depth is stored: its samples, its photometric reading and its compression.
// The horizontal predictor made colour pages smaller, grey pages (text) larger.
struct Layout {
  int bits;
  std::uint16_t samples, bitsPerSample, photometric, compression, predictor;
};
constexpr Layout kLayouts[] = {
    {24, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL},
    // The fourth sample is the alpha channel, the colours not multiplied by it.
    {32, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL},
    {8, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE},
    // Fax readers expect white as 0; the bitmap's set bits are white, so rows go inverted.
    {1, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, PREDICTOR_NONE},
};

const Layout& LayoutOf(int bits) {
  for (const Layout& layout : kLayouts)
    if (layout.bits == bits) return layout;
  Raise(Err::InvalidCall);
}

// One bitmap row as a TIFF row, in place: blue-green-red turned red-green-blue, 1 bit inverted.
void ToTiffRow(std::uint8_t* row, int bits, int width) {
  if (bits == 24)
    SwapRedAndBlue(row, row, width);
  else if (bits == 32)
    for (int x = 0; x < width; ++x) std::swap(row[4 * x], row[4 * x + 2]);
  else if (bits == 1)
    InvertBits(row, row, width);
}

}  // namespace

TiffFile::TiffFile(const std::string& path, bool book) : path_(path), file_(path), book_(book) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) Raise(Err::OutOfMemory);
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepReason, &reason_);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
  tiff_ = TIFFClientOpenExt(NameOf(path).c_str(), "w", &file_, ReadBytes, WriteBytes, Seek, CloseNothing, Size,
                            MapNothing, UnmapNothing, options);
  TIFFOpenOptionsFree(options);
  if (!tiff_) Fail();
}

TiffFile::~TiffFile() {
  if (tiff_) TIFFCleanup(tiff_);
}

bool TiffFile::WritePage(PageRows& page) {
  const Layout& layout = LayoutOf(page.bits());
  const std::size_t rowBytes = page.rowBytes();
  const auto rowsPerStrip = static_cast<std::uint32_t>(
      std::clamp<std::size_t>(kStripBytes / rowBytes, 1, static_cast<std::size_t>(page.height())));
  bool ok = TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width())) &&
            TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.height())) &&
            TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, layout.samples) &&
            TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample) &&
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, layout.photometric) &&
            TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff_, TIFFTAG_COMPRESSION, layout.compression) &&
            TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  if (ok && layout.samples == 4) {
    const std::uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
    ok = TIFFSetField(tiff_, TIFFTAG_EXTRASAMPLES, 1, alpha);
  }
  if (ok && layout.compression == COMPRESSION_ADOBE_DEFLATE)
    ok = TIFFSetField(tiff_, TIFFTAG_PREDICTOR, layout.predictor) &&
         TIFFSetField(tiff_, TIFFTAG_ZIPQUALITY, kDeflateLevel);
  if (ok && page.dotsPerInch() > 0)
    ok = TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, static_cast<float>(page.dotsPerInch())) &&
         TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, static_cast<float>(page.dotsPerInch())) &&
         TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (ok && book_)
    ok = TIFFSetField(tiff_, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) &&
         TIFFSetField(tiff_, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(pages_), std::uint16_t{0});  // of unknown
  if (!ok) return false;

  // Strips from the top row down.
  std::vector<std::uint8_t> strip(rowsPerStrip * rowBytes);
  std::vector<std::uint8_t*> rows(rowsPerStrip);
  const auto height = static_cast<std::uint32_t>(page.height());
  for (std::uint32_t top = 0, index = 0; top < height; top += rowsPerStrip, ++index) {
    const std::uint32_t count = std::min(rowsPerStrip, height - top);
    for (std::uint32_t r = 0; r < count; ++r) rows[r] = strip.data() + r * rowBytes;
    page.read(rows.data(), static_cast<int>(count));
    for (std::uint32_t r = 0; r < count; ++r) ToTiffRow(rows[r], page.bits(), page.width());
    if (TIFFWriteEncodedStrip(tiff_, index, strip.data(), static_cast<tmsize_t>(count * rowBytes)) < 0) return false;
  }
  return TIFFWriteDirectory(tiff_) != 0;
}

void TiffFile::add(const Bitmap& page) {
  if (!page.pixels) Raise(Err::InvalidCall);
  add(*RowsOf(page));
}

void TiffFile::add(PageRows& page) {
  if (!tiff_) Raise(Err::InvalidCall);
  bool written = false;
  try {
    written = WritePage(page);
  } catch (const Failure&) {
    Fail(false);  // pixels that could not be read: the file goes, and so does the reason
    throw;
  }
  if (!written) Fail();
  ++pages_;
}

void TiffFile::close() {
  if (!tiff_) Raise(Err::InvalidCall);
  TIFFClose(std::exchange(tiff_, nullptr));  // flushes nothing: every page's directory is written
  if (pages_ > 0) file_.commit();
}

std::shared_ptr<ParkedFile> TiffFile::park() {
  if (!tiff_ || pages_ == 0) Raise(Err::InvalidCall);
  TIFFClose(std::exchange(tiff_, nullptr));
  return file_.park();
}

void TiffFile::Fail(bool raise) {
  if (tiff_) TIFFCleanup(std::exchange(tiff_, nullptr));
  if (!raise) return;
  if (file_.error() != 0) throw FailureFromErrno(file_.error(), path_);
  Raise(Err::InternalError,
        "The TIFF could not be made: " + (reason_.empty() ? std::string("no reason given") : reason_));
}

void WriteTiffFile(const Bitmap& page, const std::string& path) {
  TiffFile file(path, false);
  file.add(page);
  file.close();
}

}  // namespace rastelle
