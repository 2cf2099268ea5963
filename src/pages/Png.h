// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PNG pages.

#include <cstdint>
#include <span>
#include <string>

#include "pages/Bitmap.h"
#include "pages/PageFile.h"
#include "pages/PageRows.h"

namespace rastelle {

// Writes the page at its own depth (24-bit colour, 8-bit grey or 1-bit grey) with its
// resolution, replacing the file at `path` only when the whole file is written. Raises the
// write's failure; 75 "Path/File access error" for a folder at `path`.
void WritePngFile(const Bitmap& page, const std::string& path);
// Writes the rows, at their depth, into `file`, which the caller then commits or parks.
// Raises as WritePngFile, but leaves a failed write to the file to say.
void WritePng(PageRows& rows, PageFile& file);

// Whether the bytes begin as a PNG file does.
bool IsPng(std::span<const std::uint8_t> bytes);
// A PNG decoded whole: 8-bit grey, 24-bit colour, or 32 bits with its alpha channel. Raises
// 481 "Invalid picture" with the reason for what is no readable PNG.
Bitmap DecodePng(std::span<const std::uint8_t> bytes);

}  // namespace rastelle
