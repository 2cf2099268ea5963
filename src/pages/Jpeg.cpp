// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/Jpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include <jpeglib.h>

#include "base/Errors.h"
#include "pages/Depths.h"
#include "pages/InvalidPicture.h"
#include "pages/PageFile.h"
#include "pages/Resolution.h"

namespace rastelle {

namespace {

constexpr int kRowBatch = 16;  // rows asked of the decoder at a time

}  // namespace

// libjpeg reports fatal errors by jumping back to the call that met them; each call below
// keeps its frame free of objects with destructors between setjmp and the library call.
struct JpegRows::ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

namespace {
void JumpBack(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegRows::ErrorJump*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}
// A warning (a file cut short, a damaged stretch) ends the page like an error: half a page
// padded with grey is no page. Trace messages are not printed.
void FailOnWarning(j_common_ptr info, int level) {
  if (level < 0) JumpBack(info);
}

// The JFIF header's density: unit 1 is dots per inch, 2 dots per centimetre, 0 only an
// aspect ratio.
int DotsPerInch(int unit, int density) {
  switch (unit) {
    case 1:
      return density;
    case 2:
      return DotsPerInchFromCentimetres(density);
    default:
      return 0;
  }
}
}  // namespace

JpegRows::JpegRows(std::span<const std::uint8_t> jpeg) : info_(std::make_unique<jpeg_decompress_struct>()) {
  if (jpeg.empty()) RaiseInvalidPicture("the file is empty");
  error_ = std::make_unique<ErrorJump>();
  info_->err = jpeg_std_error(&error_->manager);
  error_->manager.error_exit = JumpBack;
  error_->manager.emit_message = FailOnWarning;
  try {
    if (!ReadHeader(jpeg)) RaiseInvalidPicture(error_->message);
    CheckPageSize(static_cast<std::uint64_t>(width_), static_cast<std::uint64_t>(height_));
    if (!StartDecoding()) RaiseInvalidPicture(error_->message);
  } catch (...) {
    jpeg_destroy_decompress(info_.get());  // no destructor runs for a constructor that throws
    throw;
  }
}

bool JpegRows::ReadHeader(std::span<const std::uint8_t> jpeg) {
  jpeg_create_decompress(info_.get());
  created_ = true;
  if (setjmp(error_->jump)) return false;
  jpeg_mem_src(info_.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(info_.get(), TRUE);
  width_ = static_cast<int>(info_->image_width);
  height_ = static_cast<int>(info_->image_height);
  bits_ = info_->jpeg_color_space == JCS_GRAYSCALE ? 8 : 24;
  if (info_->saw_JFIF_marker) dotsPerInch_ = DotsPerInch(info_->density_unit, info_->X_density);
  return true;
}

bool JpegRows::StartDecoding() {
  if (setjmp(error_->jump)) return false;
  // Grey stays grey; colour comes blue-green-red, the bitmap's own order. The accurate
  // transform gives exactly the reference decoder's pixels (the fast one is off by up to 7).
  info_->out_color_space = bits_ == 8 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  info_->dct_method = JDCT_ISLOW;
  jpeg_start_decompress(info_.get());
  return true;
}

JpegRows::~JpegRows() {
  if (created_) jpeg_destroy_decompress(info_.get());
}

std::size_t JpegRows::stride() const {
  return (static_cast<std::size_t>(width_) * static_cast<std::size_t>(bits_ / 8) + 3) & ~std::size_t{3};
}

bool JpegRows::Read(std::uint8_t* const* rows, int count, int& done) {
  if (setjmp(error_->jump)) return false;
  while (done < count) {
    const JDIMENSION got =
        jpeg_read_scanlines(info_.get(), const_cast<JSAMPARRAY>(rows + done), static_cast<JDIMENSION>(count - done));
    if (got == 0) break;
    done += static_cast<int>(got);
  }
  return true;
}

void JpegRows::read(std::uint8_t* const* rows, int count) {
  if (next_ + count > height_) Raise(Err::InternalError, "JPEG rows read past the page");
  int done = 0;
  if (!Read(rows, count, done)) RaiseInvalidPicture(error_->message);
  // A decoder that stops early leaves the rest of the page as it was: white, not noise.
  for (int i = done; i < count; ++i)
    std::memset(rows[i], 0xFF, static_cast<std::size_t>(width_) * static_cast<std::size_t>(bits_ / 8));
  next_ += count;
}

Bitmap DecodeJpeg(std::span<const std::uint8_t> jpeg) {
  JpegRows rows(jpeg);
  Bitmap picture;
  picture.width = rows.width();
  picture.height = rows.height();
  picture.bits = rows.bits();
  picture.dotsPerInch = rows.dotsPerInch();
  picture.stride = rows.stride();
  auto pixels = std::make_shared<MappedBytes>(picture.size());  // zero-filled: the rows' padding stays zero
  std::uint8_t* target = pixels->data();
  picture.storage = std::move(pixels);
  picture.pixels = target;
  // Bottom-up with the bitmap's row padding: the decoder writes the file's pixel block directly.
  std::uint8_t* batch[kRowBatch];
  for (int row = 0; row < picture.height; row += kRowBatch) {
    const int count = std::min(kRowBatch, picture.height - row);
    for (int i = 0; i < count; ++i)
      batch[i] = target + static_cast<std::size_t>(picture.height - 1 - row - i) * picture.stride;
    rows.read(batch, count);
  }
  return picture;
}

GreyJpegWriter::GreyJpegWriter(std::FILE* out, int width, int height, int quality, int dotsPerInch)
    : info_(std::make_unique<jpeg_compress_struct>()), error_(std::make_unique<JpegRows::ErrorJump>()) {
  info_->err = jpeg_std_error(&error_->manager);
  error_->manager.error_exit = JumpBack;
  if (!Start(out, width, height, quality, dotsPerInch)) {
    const std::string reason = error_->message;
    jpeg_destroy_compress(info_.get());  // no destructor runs for a constructor that throws
    Raise(Err::InternalError, reason);
  }
}

GreyJpegWriter::~GreyJpegWriter() { jpeg_destroy_compress(info_.get()); }

// libjpeg reports failures by jumping back into these; nothing with a destructor lives in between.
bool GreyJpegWriter::Start(std::FILE* out, int width, int height, int quality, int dotsPerInch) {
  if (setjmp(error_->jump)) return false;
  jpeg_create_compress(info_.get());
  jpeg_stdio_dest(info_.get(), out);
  info_->image_width = static_cast<JDIMENSION>(width);
  info_->image_height = static_cast<JDIMENSION>(height);
  info_->input_components = 1;
  info_->in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(info_.get());
  jpeg_set_quality(info_.get(), quality, TRUE);
  if (dotsPerInch > 0) {
    info_->density_unit = 1;
    info_->X_density = info_->Y_density = static_cast<UINT16>(std::min(dotsPerInch, 0xFFFF));
  }
  jpeg_start_compress(info_.get(), TRUE);
  return true;
}

bool GreyJpegWriter::Write(std::uint8_t* const* rows, int count) {
  if (setjmp(error_->jump)) return false;
  jpeg_write_scanlines(info_.get(), const_cast<JSAMPARRAY>(rows), static_cast<JDIMENSION>(count));
  return true;
}

bool GreyJpegWriter::Finish() {
  if (setjmp(error_->jump)) return false;
  jpeg_finish_compress(info_.get());
  return true;
}

void GreyJpegWriter::write(std::uint8_t* const* rows, int count) {
  if (!Write(rows, count)) Raise(Err::InternalError, error_->message);
}

void GreyJpegWriter::finish() {
  if (!Finish()) Raise(Err::InternalError, error_->message);
}

std::vector<std::uint8_t> GreyJpegOf(std::uint8_t* const* rows, int width, int height, int quality) {
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* memory = ::open_memstream(&bytes, &size);
  if (!memory) Raise(Err::OutOfMemory);
  std::exception_ptr failure;
  try {
    GreyJpegWriter jpeg(memory, width, height, quality);
    jpeg.write(rows, height);
    jpeg.finish();
  } catch (...) {
    failure = std::current_exception();
  }
  std::fclose(memory);  // the bytes are complete only now
  const std::unique_ptr<char, void (*)(void*)> owned(bytes, std::free);
  if (failure) std::rethrow_exception(failure);
  return {reinterpret_cast<const std::uint8_t*>(bytes), reinterpret_cast<const std::uint8_t*>(bytes) + size};
}

namespace {
// TurboJPEG writes a JFIF header that says only "square pixels": the resolution goes into
// its density fields.
void PutDensity(std::vector<std::uint8_t>& jpeg, int dotsPerInch) {
  static constexpr std::uint8_t kJfifStart[] = {0xFF, 0xD8, 0xFF, 0xE0};
  static constexpr char kJfif[] = "JFIF";  // with its terminating zero
  if (jpeg.size() < 18 || !std::equal(std::begin(kJfifStart), std::end(kJfifStart), jpeg.begin()) ||
      std::memcmp(&jpeg[6], kJfif, sizeof kJfif) != 0)
    Raise(Err::InternalError, "The JPEG could not be made: it has no JFIF header for its resolution");
  const auto density = static_cast<std::uint16_t>(std::min(dotsPerInch, 0xFFFF));
  jpeg[13] = 1;  // dots per inch
  jpeg[14] = jpeg[16] = static_cast<std::uint8_t>(density >> 8);
  jpeg[15] = jpeg[17] = static_cast<std::uint8_t>(density);
}

// The encoder's name for a layout.
int TurboFormat(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Grey:
      return TJPF_GRAY;
    case PixelLayout::RGB:
      return TJPF_RGB;
    case PixelLayout::BGR:
      return TJPF_BGR;
    case PixelLayout::BGRX:
      break;
  }
  return TJPF_BGRX;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* pixels, int width, int height, int pitch, PixelLayout layout,
                                     int quality, int dotsPerInch, bool bottomUp) {
  tjhandle tj = tjInitCompress();
  if (!tj) Raise(Err::OutOfMemory);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool grey = layout == PixelLayout::Grey;
  const int format = TurboFormat(layout);
  const int rc = tjCompress2(tj, pixels, width, pitch, height, format, &out, &size, grey ? TJSAMP_GRAY : TJSAMP_420,
                             quality, bottomUp ? TJFLAG_BOTTOMUP : 0);
  const std::string error = rc != 0 ? tjGetErrorStr2(tj) : "";
  tjDestroy(tj);
  if (rc != 0) {
    tjFree(out);
    Raise(Err::InternalError, "The JPEG could not be made: " + error);
  }
  std::vector<std::uint8_t> jpeg(out, out + size);
  tjFree(out);
  if (dotsPerInch > 0) PutDensity(jpeg, dotsPerInch);
  return jpeg;
}

void WriteJpegFile(const Bitmap& page, const std::string& path, int quality) {
  const Bitmap pixels = page.bits == 1 ? AtDepth(page, 8) : page;
  if (!pixels.pixels || (pixels.bits != 8 && pixels.bits != 24)) Raise(Err::InvalidCall);
  const std::vector<std::uint8_t> jpeg =
      EncodeJpeg(pixels.pixels, pixels.width, pixels.height, static_cast<int>(pixels.stride),
                 pixels.bits == 24 ? PixelLayout::BGR : PixelLayout::Grey, quality, pixels.dotsPerInch, true);
  PageFile file(path);
  file.write(jpeg.data(), jpeg.size());
  file.commit();
}

}  // namespace rastelle
