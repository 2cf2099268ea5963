// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/Png.h"

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <vector>

#include "base/Errors.h"
#include "pages/Depths.h"
#include "pages/InvalidPicture.h"
#include "pages/PageFile.h"
#include "pages/Resolution.h"

namespace rastelle {

namespace {

// A run writes thousands of pages: a fast level, and no filter. On text pages at 300 dpi,
// clean or through a JPEG, filtering took longer and mostly gave larger files.
constexpr int kCompressionLevel = 2;
constexpr int kFilter = PNG_FILTER_NONE;

struct Reason {
  char text[200] = "";
};

// libpng reports failures by jumping back to the setjmp of the call that met them; the
// functions below keep their frames free of objects with destructors.
void JumpBack(png_structp png, png_const_charp message) {
  auto* reason = static_cast<Reason*>(png_get_error_ptr(png));
  std::snprintf(reason->text, sizeof reason->text, "%s", message);
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

void WriteBytes(png_structp png, png_bytep bytes, std::size_t size) {
  auto* file = static_cast<PageFile*>(png_get_io_ptr(png));
  file->write(bytes, size);
  if (file->error() != 0) png_error(png, "the file cannot be written");  // no use encoding the rest
}
void FlushNothing(png_structp) {}

int ColourType(int bits) {
  if (bits == 32) return PNG_COLOR_TYPE_RGB_ALPHA;
  return bits == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
}

bool Encode(png_structp png, png_infop info, PageRows& rows, std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width()), static_cast<png_uint_32>(rows.height()),
               rows.bits() == 1 ? 1 : 8, ColourType(rows.bits()), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (rows.dotsPerInch() > 0) {
    const png_uint_32 resolution = PixelsPerMetre(rows.dotsPerInch());
    png_set_pHYs(png, info, resolution, resolution, PNG_RESOLUTION_METER);
  }
  png_set_compression_level(png, kCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kFilter);
  png_write_info(png, info);
  if (rows.bits() == 24 || rows.bits() == 32) png_set_bgr(png);
  for (int y = 0; y < rows.height(); ++y) {
    rows.read(&row, 1);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

// The library's state for one file, destroyed however the writing ends.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

void WritePng(PageRows& rows, PageFile& file) {
  Reason reason;
  PngWriter writer;
  std::vector<std::uint8_t> row(rows.rowBytes());
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, JumpBack, IgnoreWarning);
  if (writer.png) writer.info = png_create_info_struct(writer.png);
  if (!writer.info) Raise(Err::OutOfMemory);
  png_set_write_fn(writer.png, &file, WriteBytes, FlushNothing);
  const bool written = Encode(writer.png, writer.info, rows, row.data());
  if (!written && file.error() == 0)
    Raise(Err::InternalError, std::string("The PNG could not be made: ") + reason.text);
}

void WritePngFile(const Bitmap& page, const std::string& path) {
  PageFile file(path);
  WritePng(*RowsOf(page), file);
  file.commit();  // raises the write's failure
}

bool IsPng(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return bytes.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

Bitmap DecodePng(std::span<const std::uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    RaiseInvalidPicture(std::string("not a readable PNG: ") + image.message);
  // Grey stays grey; colour comes as blue-green-red, with alpha when the file has it.
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  const int bits = alpha ? 32 : colour ? 24 : 8;
  image.format = alpha ? PNG_FORMAT_BGRA : colour ? PNG_FORMAT_BGR : PNG_FORMAT_GRAY;
  if (static_cast<double>(image.width) * image.height > kMaxPicturePixels) {
    png_image_free(&image);
    RaiseInvalidPicture("the picture is too large");
  }
  NewPage page = MakePage(static_cast<int>(image.width), static_cast<int>(image.height), bits);
  // A negative stride has the rows written from the bottom of the block up, as a bitmap keeps them.
  const auto stride = -static_cast<png_int_32>(page.page.stride);
  if (!png_image_finish_read(&image, nullptr, page.pixels, stride, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    RaiseInvalidPicture("not a readable PNG: " + why);
  }
  return page.page;
}

}  // namespace rastelle
