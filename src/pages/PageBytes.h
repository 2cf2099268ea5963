// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drawn page as a run writes it: at the depth its choices give it, and the bytes of its
// file in their format.

#include <cstdint>
#include <string>

#include "pages/Bitmap.h"

namespace rastelle {

// Each pixel black or white at the middle grey, kept as grey levels: the black-and-white
// method's page.
Bitmap BlackAndWhite(const Bitmap& grey);

// The grey page as a quality-`quality` JPEG of it decodes (made as the black-and-white
// method's page tool makes its JPEGs), and that JPEG's bytes.
Bitmap ThroughJpeg(const Bitmap& grey, int quality, std::uint64_t* jpegBytes = nullptr);

// The depth a drawn page is written at in that output (a kept JPEG: grey or colour as drawn).
int WrittenDepth(const Bitmap& drawn, const PageOutput& output);
// The drawn page's pixels as that output writes them: at its written depth, dithered or cut
// as it asks when it goes down to 1 bit.
Bitmap AsWritten(const Bitmap& drawn, const PageOutput& output);

// The bytes of the file of `page`, already at its written depth, in the format: a bitmap's
// from its size; a PNG or TIFF written once into a file in the folder `scratch`; a JPEG
// encoded at `quality` (only the size counts: the rows go in as they lie).
std::uint64_t WrittenBytes(const Bitmap& page, ImageFormat format, int quality, const std::string& scratch);

}  // namespace rastelle
