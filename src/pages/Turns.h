// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page turned by quarter turns, for pages asked to come out turned further than the PDF shows them.

#include "pages/Bitmap.h"

namespace rastelle {

// The page turned clockwise by `degrees`: 0 (the page itself), 90, 180 or 270. Its pixels keep
// their depth (1, 8, 24 or 32 bits) and the page its resolution; 5 "Invalid procedure call" for any other angle, or
// for a page whose pixels are not in memory.
Bitmap Turned(const Bitmap& page, int degrees);

}  // namespace rastelle
