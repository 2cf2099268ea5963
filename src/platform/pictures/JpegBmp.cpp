#include "platform/pictures/JpegBmp.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/Errors.h"
#include "platform/posix/PathParts.h"
#include "platform/posix/SystemErrors.h"

namespace rastelle {

namespace {

struct TjHandle {
  tjhandle h = tjInitDecompress();
  ~TjHandle() {
    if (h) tjDestroy(h);
  }
};

// Pages come and go one after another, from several threads. Each page's memory is mapped
// by itself, so that it goes back to the system when the page goes; the last one is kept
// for the next page of the same size, which spares mapping and clearing 25 MB a page.
class PagePool {
 public:
  static void* Take(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      if (spare_ && spareBytes_ == bytes) return std::exchange(spare_, nullptr);
    }
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) Raise(Err::OutOfMemory);
    return mapped;
  }
  static void Give(void* page, std::size_t bytes) {
    void* unused = page;
    std::size_t unusedBytes = bytes;
    {
      std::lock_guard lock(mutex_);
      if (!spare_ || spareBytes_ != bytes) {
        std::swap(unused, spare_);
        std::swap(unusedBytes, spareBytes_);
      }
    }
    if (unused) ::munmap(unused, unusedBytes);
  }

 private:
  static inline std::mutex mutex_;
  static inline void* spare_ = nullptr;
  static inline std::size_t spareBytes_ = 0;
};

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

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FailureFromErrno(errno, path);
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw FailureFromErrno(errno, path);
  if (S_ISDIR(st.st_mode)) Raise(Err::PathFileAccess);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FailureFromErrno(errno, path);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

Bitmap DecodeJpeg(const std::vector<std::uint8_t>& jpeg) {
  TjHandle tj;
  if (!tj.h) Raise(Err::OutOfMemory);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (jpeg.empty() || tjDecompressHeader3(tj.h, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace) != 0)
    RaiseInvalid(jpeg.empty() ? "the file is empty" : tjGetErrorStr2(tj.h));
  if (width <= 0 || height <= 0) RaiseInvalid("no pixels");
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels)
    RaiseInvalid(std::to_string(width) + " x " + std::to_string(height) + " pixels is more than a page can have");
  Bitmap picture;
  picture.width = width;
  picture.height = height;
  picture.stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  const std::size_t bytes = picture.size();
  auto* target = static_cast<std::uint8_t*>(PagePool::Take(bytes));
  picture.storage = std::shared_ptr<std::uint8_t>(target, [bytes](std::uint8_t* p) { PagePool::Give(p, bytes); });
  picture.pixels = target;
  // Bottom-up BGR with the bitmap's row padding: the decoder writes the file's pixel block
  // directly. The fast integer transform is a quarter quicker; pixels differ by a level or two.
  if (tjDecompress2(tj.h, jpeg.data(), jpeg.size(), target, width, static_cast<int>(picture.stride), height, TJPF_BGR,
                    TJFLAG_BOTTOMUP | TJFLAG_FASTDCT) != 0 &&
      tjGetErrorCode(tj.h) == TJERR_FATAL)
    RaiseInvalid(tjGetErrorStr2(tj.h));
  // The decoder leaves each row's padding alone: keep it zero, as a fresh file's is.
  if (const std::size_t used = static_cast<std::size_t>(width) * 3; used < picture.stride)
    for (int row = 0; row < height; ++row)
      std::memset(target + static_cast<std::size_t>(row) * picture.stride + used, 0, picture.stride - used);
  return picture;
}

std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* pixels, int width, int height, int pitch, PixelLayout layout,
                                     int quality) {
  tjhandle tj = tjInitCompress();
  if (!tj) Raise(Err::OutOfMemory);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool grey = layout == PixelLayout::Grey;
  const int rc = tjCompress2(tj, pixels, width, pitch, height, grey ? TJPF_GRAY : TJPF_BGRX, &out, &size,
                             grey ? TJSAMP_GRAY : TJSAMP_420, quality, 0);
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

void WriteBmpFile(const Bitmap& picture, const std::string& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) Raise(Err::PathFileAccess);
  // A hidden sibling renamed into place: readers never see half a bitmap.
  std::string temp = FolderOf(path) + "/.rastelle-bmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw FailureFromErrno(errno, path);
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw FailureFromErrno(error, path);
  };
  const auto header = BmpHeader(picture);
  // Reserving the whole file first spares the file system its piecemeal allocation: several
  // times faster for a 25 MB page. Where it is not supported the write simply allocates.
  ::fallocate(fd, 0, 0, static_cast<off_t>(header.size() + picture.size()));
  iovec parts[2] = {{const_cast<std::uint8_t*>(header.data()), header.size()},
                    {const_cast<std::uint8_t*>(picture.pixels), picture.size()}};
  std::size_t total = header.size() + picture.size(), written = 0;
  while (written < total) {
    ssize_t n = ::writev(fd, parts, 2);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) fail(ENOSPC);
    written += static_cast<std::size_t>(n);
    // Move the two parts past what was written.
    std::size_t skip = static_cast<std::size_t>(n);
    for (iovec& part : parts) {
      std::size_t take = std::min(skip, part.iov_len);
      part.iov_base = static_cast<std::uint8_t*>(part.iov_base) + take;
      part.iov_len -= take;
      skip -= take;
    }
  }
  ::fchmod(fd, 0644);
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    throw FailureFromErrno(error, path);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    throw FailureFromErrno(error, path);
  }
}

}  // namespace rastelle
