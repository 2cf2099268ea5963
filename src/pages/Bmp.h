// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows bitmap files: the header, a whole page written, and a JPEG page decoded into a
// bitmap file band by band.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pages/Bitmap.h"
#include "pages/PageRows.h"

namespace rastelle {

// The file header, the BITMAPINFOHEADER and, below 24 bits, the palette: everything before
// the pixels of a bitmap of the picture's depth.
std::vector<std::uint8_t> BmpHeader(const Bitmap& picture);
// Writes the whole file beside `path` where no reader sees it, then moves it into place.
void WriteBmpFile(const Bitmap& picture, const std::string& path);

inline constexpr std::size_t kBandBytes = 1 << 20;  // decoded rows held at a time while parking

// Decodes `jpeg` a band of rows at a time into a hidden bitmap file in `folder`, so that the
// page never sits whole in memory. Raises as DecodeJpeg does; when the file cannot be made
// or written there, decoding still runs to its end and the result has no `parked` file.
// A JPEG that does not say its resolution has `dotsPerInch`.
Bitmap ParkJpegAsBmp(std::span<const std::uint8_t> jpeg, const std::string& folder, int dotsPerInch = 0,
                     std::size_t bandBytes = kBandBytes);

// Writes the rows, at their depth, a band at a time into a hidden bitmap file in `folder`;
// nothing when the file cannot be made or written there. Raises what reading the rows raises.
std::shared_ptr<ParkedFile> ParkBmp(PageRows& rows, const std::string& folder, std::size_t bandBytes = kBandBytes);

}  // namespace rastelle
