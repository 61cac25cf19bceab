#include "platform/stretch_dib.h"

#include <QImage>
#include <array>
#include <cstring>

namespace vorbelle {

void StretchDIBits(QImage& target, const QRect& dest, const TTileBitmap& bitmap,
                   const QRect& source) {
  const QRect clipped = dest.intersected(target.rect());
  const QRect bitmapRect(0, 0, bitmap.PixelWidth(), bitmap.PixelHeight());
  if (clipped.isEmpty() || source.isEmpty() || !bitmap.Bits || !bitmapRect.contains(source))
    return;

  std::array<QRgb, 256> lut;
  for (size_t i = 0; i < lut.size(); ++i) {
    const RgbQuad& q = bitmap.Info.bmiColors[i];
    lut[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  const int stride = bitmap.PixelWidth();
  int previousSy = -1;
  const QRgb* previousLine = nullptr;
  for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
    const int sy = source.top() + int(int64_t(y - dest.top()) * source.height() / dest.height());
    auto* line = reinterpret_cast<QRgb*>(target.scanLine(y)) + clipped.left();
    if (sy == previousSy) {
      std::memcpy(line, previousLine, size_t(clipped.width()) * sizeof(QRgb));
      continue;
    }
    const uint8_t* src = bitmap.Bits + int64_t(sy) * stride;
    for (int x = clipped.left(); x <= clipped.right(); ++x) {
      const int sx =
          source.left() + int(int64_t(x - dest.left()) * source.width() / dest.width());
      *line++ = lut[src[sx]];
    }
    previousSy = sy;
    previousLine = reinterpret_cast<const QRgb*>(target.constScanLine(y)) + clipped.left();
  }
}

}  // namespace vorbelle
