// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>
#include <QPixmap>

#include "platform/PointerImage.h"

namespace rastelle {

// The pixmap keeps its own copy of the pixels, not the image's buffer.
QPixmap ToQPixmap(const PointerImage& image);
QCursor ToQCursor(const PointerImage& image);

}  // namespace rastelle
