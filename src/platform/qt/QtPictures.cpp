#include "platform/qt/QtPictures.h"

#include <QImage>

namespace rastelle {

QPixmap ToQPixmap(const PointerImage& image) {
  QImage q(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height, image.width * 4,
           QImage::Format_ARGB32);
  return QPixmap::fromImage(q.copy());
}

QCursor ToQCursor(const PointerImage& image) { return QCursor(ToQPixmap(image), image.hotX, image.hotY); }

}  // namespace rastelle
