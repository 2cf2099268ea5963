// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page's pixels on the screen.

#include <QImage>
#include <QPixmap>
#include <QSize>

#include "platform/Pictures.h"

namespace rastelle {

// The bitmap as an image, top row first (a copy).
QImage ImageOf(const Bitmap& page);
// The picture scaled to fit `box` (logical pixels) on a screen of that pixel ratio, as sharp
// as the screen shows it.
QPixmap FittedPixmap(const Bitmap& page, QSize box, qreal pixelRatio);

}  // namespace rastelle
