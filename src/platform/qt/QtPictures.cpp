// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtPictures.h"

#include <QGuiApplication>
#include <QImage>

namespace rastelle {

QPixmap ToQPixmap(const PointerImage& image) {
  QImage q(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height, image.width * 4,
           QImage::Format_ARGB32);
  return QPixmap::fromImage(q.copy());
}

QCursor ToQCursor(const PointerImage& image) {
  // On a scaled screen the pointer's pixels are enlarged whole, never smoothed: a drawn
  // pointer stays sharp and its hot spot in place.
  const qreal ratio = qApp ? qApp->devicePixelRatio() : 1;
  QPixmap pixmap = ToQPixmap(image);
  if (ratio > 1) {
    pixmap = pixmap.scaled(pixmap.size() * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    pixmap.setDevicePixelRatio(ratio);
  }
  return QCursor(pixmap, image.hotX, image.hotY);
}

}  // namespace rastelle
