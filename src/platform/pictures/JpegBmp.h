#pragma once
// JPEG decoding straight into a bitmap's pixel block, and the bitmap file around it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Pictures.h"

namespace rastelle {

// Pages above this many pixels are refused instead of exhausting memory.
inline constexpr std::uint64_t kMaxPicturePixels = 400'000'000;

Bitmap DecodeJpeg(const std::vector<std::uint8_t>& jpeg);

// Pixels to encode: grey (1 byte), or blue-green-red with an unused fourth byte.
enum class PixelLayout { Grey, BGRX };
std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* pixels, int width, int height, int pitch, PixelLayout layout,
                                     int quality);
std::array<std::uint8_t, 54> BmpHeader(const Bitmap& picture);
void WriteBmpFile(const Bitmap& picture, const std::string& path);
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

}  // namespace rastelle
