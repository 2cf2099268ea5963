// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pictures/JpegBmp.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include <jpeglib.h>

#include "base/Errors.h"
#include "platform/posix/Io.h"
#include "platform/posix/PathParts.h"
#include "platform/posix/SystemErrors.h"

namespace rastelle {

namespace {

constexpr int kRowBatch = 16;  // rows asked of the decoder at a time

[[noreturn]] void RaiseInvalid(const std::string& reason) {
  Raise(Err::InvalidPicture, reason.empty() ? std::string("Invalid picture") : "Invalid picture: " + reason);
}

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

}  // namespace

MappedBytes::MappedBytes(std::size_t size) : size_(size), mapped_(size) {
  if (size == 0) return;
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) Raise(Err::OutOfMemory);
  data_ = static_cast<std::uint8_t*>(mapped);
}

MappedBytes::~MappedBytes() {
  if (data_) ::munmap(data_, mapped_);
}

MappedBytes& MappedBytes::operator=(MappedBytes&& other) noexcept {
  if (this != &other) {
    if (data_) ::munmap(data_, mapped_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

MappedBytes ReadWholeFile(const std::string& path) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw FailureFromErrno(errno, path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw FailureFromErrno(errno, path);
  if (S_ISDIR(st.st_mode)) Raise(Err::PathFileAccess);
  MappedBytes bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ReadSome(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) throw FailureFromErrno(errno, path);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.shrink(done);
  return bytes;
}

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
}  // namespace

JpegRows::JpegRows(std::span<const std::uint8_t> jpeg) : info_(std::make_unique<jpeg_decompress_struct>()) {
  if (jpeg.empty()) RaiseInvalid("the file is empty");
  error_ = std::make_unique<ErrorJump>();
  info_->err = jpeg_std_error(&error_->manager);
  error_->manager.error_exit = JumpBack;
  error_->manager.emit_message = FailOnWarning;
  try {
    if (!ReadHeader(jpeg)) RaiseInvalid(error_->message);
    if (width_ <= 0 || height_ <= 0) RaiseInvalid("no pixels");
    if (static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_) > kMaxPicturePixels)
      RaiseInvalid(std::to_string(width_) + " x " + std::to_string(height_) + " pixels is more than a page can have");
    if (!StartDecoding()) RaiseInvalid(error_->message);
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
  return true;
}

bool JpegRows::StartDecoding() {
  if (setjmp(error_->jump)) return false;
  // Blue-green-red, the bitmap's own order, with the accurate transform: the pixels are
  // exactly those of the reference decoder (the fast one is off by up to 7 levels).
  info_->out_color_space = JCS_EXT_BGR;
  info_->dct_method = JDCT_ISLOW;
  jpeg_start_decompress(info_.get());
  return true;
}

JpegRows::~JpegRows() {
  if (created_) jpeg_destroy_decompress(info_.get());
}

std::size_t JpegRows::stride() const { return (static_cast<std::size_t>(width_) * 3 + 3) & ~std::size_t{3}; }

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
  if (!Read(rows, count, done)) RaiseInvalid(error_->message);
  // A decoder that stops early leaves the rest of the page as it was: white, not noise.
  for (int i = done; i < count; ++i) std::memset(rows[i], 0xFF, static_cast<std::size_t>(width_) * 3);
  next_ += count;
}

Bitmap DecodeJpeg(std::span<const std::uint8_t> jpeg) {
  JpegRows rows(jpeg);
  Bitmap picture;
  picture.width = rows.width();
  picture.height = rows.height();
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

GreyJpegWriter::GreyJpegWriter(std::FILE* out, int width, int height, int quality)
    : info_(std::make_unique<jpeg_compress_struct>()), error_(std::make_unique<JpegRows::ErrorJump>()) {
  info_->err = jpeg_std_error(&error_->manager);
  error_->manager.error_exit = JumpBack;
  if (!Start(out, width, height, quality)) {
    const std::string reason = error_->message;
    jpeg_destroy_compress(info_.get());  // no destructor runs for a constructor that throws
    Raise(Err::InternalError, reason);
  }
}

GreyJpegWriter::~GreyJpegWriter() { jpeg_destroy_compress(info_.get()); }

// libjpeg reports failures by jumping back into these; nothing with a destructor lives in between.
bool GreyJpegWriter::Start(std::FILE* out, int width, int height, int quality) {
  if (setjmp(error_->jump)) return false;
  jpeg_create_compress(info_.get());
  jpeg_stdio_dest(info_.get(), out);
  info_->image_width = static_cast<JDIMENSION>(width);
  info_->image_height = static_cast<JDIMENSION>(height);
  info_->input_components = 1;
  info_->in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(info_.get());
  jpeg_set_quality(info_.get(), quality, TRUE);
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

std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* pixels, int width, int height, int pitch, PixelLayout layout,
                                     int quality) {
  tjhandle tj = tjInitCompress();
  if (!tj) Raise(Err::OutOfMemory);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool grey = layout == PixelLayout::Grey;
  const int format = grey ? TJPF_GRAY : layout == PixelLayout::RGB ? TJPF_RGB : TJPF_BGRX;
  const int rc = tjCompress2(tj, pixels, width, pitch, height, format, &out, &size, grey ? TJSAMP_GRAY : TJSAMP_420,
                             quality, 0);
  const std::string error = rc != 0 ? tjGetErrorStr2(tj) : "";
  tjDestroy(tj);
  if (rc != 0) {
    tjFree(out);
    Raise(Err::InternalError, "The JPEG could not be made: " + error);
  }
  std::vector<std::uint8_t> jpeg(out, out + size);
  tjFree(out);
  return jpeg;
}

std::array<std::uint8_t, 54> BmpHeader(const Bitmap& picture) {
  std::array<std::uint8_t, 54> h{};
  const std::uint32_t imageSize = static_cast<std::uint32_t>(picture.stride * static_cast<std::size_t>(picture.height));
  h[0] = 'B';
  h[1] = 'M';
  Put32(&h[2], 54 + imageSize);  // file size
  Put32(&h[10], 54);             // pixel data offset
  Put32(&h[14], 40);             // BITMAPINFOHEADER
  Put32(&h[18], static_cast<std::uint32_t>(picture.width));
  Put32(&h[22], static_cast<std::uint32_t>(picture.height));  // positive: bottom-up rows
  Put16(&h[26], 1);                                           // planes
  Put16(&h[28], 24);                                          // bits per pixel
  Put32(&h[30], 0);                                           // uncompressed
  Put32(&h[34], imageSize);
  return h;
}

namespace {

// Every named hidden bitmap file there is now, so that a program ending in the middle of a
// run can take them away with it.
class Unfinished {
 public:
  static void Add(const std::string& path) {
    std::lock_guard lock(mutex_);
    paths_.insert(path);
  }
  static void Unlink(const std::string& path) {
    ::unlink(path.c_str());
    Forget(path);
  }
  // Renames the hidden file to its own name; errno tells why not.
  static bool Rename(const std::string& path, const std::string& to) {
    if (::rename(path.c_str(), to.c_str()) != 0) return false;
    Forget(path);
    return true;
  }
  static void UnlinkAll() {
    std::lock_guard lock(mutex_);
    for (const std::string& path : paths_) ::unlink(path.c_str());
    paths_.clear();
  }

 private:
  static void Forget(const std::string& path) {
    std::lock_guard lock(mutex_);
    paths_.erase(path);
  }
  static inline std::mutex mutex_;
  static inline std::set<std::string> paths_;
};

constexpr const char* kHiddenName = "/.rastelle-bmp-";

// Gives an unnamed file a hidden name in `folder`; false (errno set) when it cannot.
bool LinkUnnamed(int fd, const std::string& folder, std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + kHiddenName + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // Linking by descriptor needs a privilege; through /proc any owner may do it.
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
        ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// A bitmap file in the making, where no reader sees half a bitmap. Where the file system
// can, the file has no name at all until it is finished and moved into place, so a program
// killed meanwhile leaves nothing behind; elsewhere it has a hidden name in its folder. The
// first failure is kept (as an errno) and ends the writing; a file that is not finished goes.
class HiddenFile {
 public:
  HiddenFile(const std::string& folder, std::size_t size) : folder_(folder) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      path_ = folder + kHiddenName + "XXXXXX";
      fd_ = ::mkstemp(path_.data());
      if (fd_ >= 0) Unfinished::Add(path_);
    }
    if (fd_ < 0) {
      error_ = errno;
      path_.clear();
      return;
    }
    // Reserving the whole file first spares the file system its piecemeal allocation:
    // several times faster for a 25 MB page. Where it is not supported the writes allocate.
    ::fallocate(fd_, 0, 0, static_cast<off_t>(size));
  }
  ~HiddenFile() { Abandon(); }
  HiddenFile(const HiddenFile&) = delete;
  HiddenFile& operator=(const HiddenFile&) = delete;

  int error() const { return error_; }

  void write(const std::uint8_t* bytes, std::size_t size, std::size_t offset) {
    if (fd_ < 0) return;
    if (const int error = WriteAll(fd_, bytes, size, static_cast<off_t>(offset)); error != 0) Fail(error);
  }

  // The finished file, waiting to be moved into place; none after a failure.
  std::shared_ptr<ParkedFile> finish() {
    if (fd_ < 0) return nullptr;
    ::fchmod(fd_, 0644);
    if (!path_.empty()) {  // a named file is done with its descriptor
      if (::close(std::exchange(fd_, -1)) != 0) {
        error_ = errno;
        Unfinished::Unlink(path_);
        return nullptr;
      }
      return std::make_shared<ParkedFile>(std::exchange(path_, {}));
    }
    return std::make_shared<ParkedFile>(std::exchange(fd_, -1), folder_);
  }

 private:
  void Fail(int error) {
    error_ = error;
    Abandon();
  }
  void Abandon() {
    if (fd_ < 0) return;
    ::close(std::exchange(fd_, -1));
    if (!path_.empty()) Unfinished::Unlink(path_);
  }

  std::string folder_;
  std::string path_;  // empty for an unnamed file
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace

void WriteBmpFile(const Bitmap& picture, const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) Raise(Err::PathFileAccess);
  const auto header = BmpHeader(picture);
  HiddenFile file(FolderOf(path), header.size() + picture.size());
  file.write(header.data(), header.size(), 0);
  file.write(picture.pixels, picture.size(), header.size());
  const std::shared_ptr<ParkedFile> finished = file.finish();
  if (!finished) throw FailureFromErrno(file.error(), path);
  if (!finished->moveTo(path)) throw FailureFromErrno(errno, path);
}

void RemoveUnfinishedBitmaps() { Unfinished::UnlinkAll(); }

ParkedFile::~ParkedFile() {
  if (fd_ >= 0) ::close(fd_);  // an unnamed file goes with its last descriptor
  if (!moved_ && !path_.empty()) Unfinished::Unlink(path_);
}

bool ParkedFile::moveTo(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (moved_) return false;
  if (fd_ >= 0) {
    std::string named;
    if (!LinkUnnamed(fd_, folder_, named)) return false;
    Unfinished::Add(named);
    if (!Unfinished::Rename(named, path)) {
      const int error = errno;
      Unfinished::Unlink(named);
      errno = error;
      return false;
    }
    ::close(std::exchange(fd_, -1));
  } else if (!Unfinished::Rename(path_, path)) {
    return false;
  }
  moved_ = true;
  return true;
}

Bitmap ParkJpegAsBmp(std::span<const std::uint8_t> jpeg, const std::string& folder, std::size_t bandBytes) {
  JpegRows rows(jpeg);
  Bitmap picture;
  picture.width = rows.width();
  picture.height = rows.height();
  picture.stride = rows.stride();
  const auto header = BmpHeader(picture);
  HiddenFile file(folder, header.size() + picture.size());

  // The decoder hands out rows from the top; the file keeps them from the bottom. Each band
  // of rows is laid out bottom row first and written where it belongs in the file.
  const int bandRows = static_cast<int>(std::clamp<std::size_t>(bandBytes / picture.stride, 1, picture.height));
  MappedBytes band(static_cast<std::size_t>(bandRows) * picture.stride);  // zero-filled: padding stays zero
  std::vector<std::uint8_t*> slots(static_cast<std::size_t>(bandRows));
  for (int top = 0; top < picture.height; top += bandRows) {
    const int count = std::min(bandRows, picture.height - top);
    for (int i = 0; i < count; ++i)
      slots[static_cast<std::size_t>(i)] = band.data() + static_cast<std::size_t>(count - 1 - i) * picture.stride;
    rows.read(slots.data(), count);
    file.write(band.data(), static_cast<std::size_t>(count) * picture.stride,
               header.size() + static_cast<std::size_t>(picture.height - top - count) * picture.stride);
  }
  file.write(header.data(), header.size(), 0);
  picture.parked = file.finish();
  return picture;
}

}  // namespace rastelle
