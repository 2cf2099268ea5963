// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtBitmaps.h"

#include <QColor>
#include <QPainter>

namespace rastelle {

namespace {

// A page on a transparent ground over grey squares, as picture editors show transparency.
QImage OnChequerboard(const QImage& page) {
  // Squares 8 pixels wide alternate by the parity of their column plus row: the square at x 8, y 0
  // has 1 + 0 odd and is grey.
  constexpr int kSquare = 8;
  QImage shown(page.size(), QImage::Format_RGB32);
  QPainter painter(&shown);
  for (int y = 0; y < shown.height(); y += kSquare)
    for (int x = 0; x < shown.width(); x += kSquare)
      painter.fillRect(x, y, kSquare, kSquare, (x / kSquare + y / kSquare) % 2 ? QColor(204, 204, 204) : Qt::white);
  // Drawn over the squares with its alpha, so what the page leaves transparent shows the squares.
  painter.drawImage(0, 0, page);
  return shown;
}

}  // namespace

QImage ImageOf(const Bitmap& page) {
  // An empty image for no pixels or a size below 1; FittedPixmap tests for it.
  if (!page.pixels || page.width <= 0 || page.height <= 0) return {};
  const auto stride = static_cast<qsizetype>(page.stride);
  QImage image;
  switch (page.bits) {
    case 24:
      // The image is built over the bitmap's own pixels with its stride; each bit depth has its
      // format, and any other depth gives an empty image.
      image = QImage(page.pixels, page.width, page.height, stride, QImage::Format_BGR888);
      break;
    case 8:
      image = QImage(page.pixels, page.width, page.height, stride, QImage::Format_Grayscale8);
      break;
    case 1:
      image = QImage(page.pixels, page.width, page.height, stride, QImage::Format_Mono);
      image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});  // a set bit is white
      break;
    case 32:
      // Mirrored first to get top row first, then flattened onto the chequerboard into a new
      // image.
      return OnChequerboard(QImage(page.pixels, page.width, page.height, stride, QImage::Format_ARGB32).mirrored(false, true));
    default:
      return {};
  }
  // Rows come bottom row first; mirroring also makes the copy that outlives the pixels.
  return image.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

QPixmap FittedPixmap(const Bitmap& page, QSize box, qreal pixelRatio) {
  const QImage image = ImageOf(page);
  if (image.isNull()) return {};
  const QSize device = box * pixelRatio;
  // Only scaled down: a picture that already fits in the device box keeps its pixels as they are.
  QImage fitted = image.width() > device.width() || image.height() > device.height()
                      ? image.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      : image;
  QPixmap pixmap = QPixmap::fromImage(fitted);
  // The ratio makes the pixmap's logical size its device size divided by the ratio, so it fills
  // the box sharply.
  pixmap.setDevicePixelRatio(pixelRatio);
  return pixmap;
}

}  // namespace rastelle
