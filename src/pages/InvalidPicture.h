// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the decoders say about a file that is no page they can read.

#include <cstdint>
#include <string>

namespace rastelle {

// Pages above this many pixels are refused instead of exhausting memory.
inline constexpr std::uint64_t kMaxPicturePixels = 400'000'000;

// 481 "Invalid picture: <reason>".
[[noreturn]] void RaiseInvalidPicture(const std::string& reason);
// Raises 481 for a page without pixels or above kMaxPicturePixels, before any is allocated.
void CheckPageSize(std::uint64_t width, std::uint64_t height);

}  // namespace rastelle
