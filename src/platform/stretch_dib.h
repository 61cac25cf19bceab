#pragma once
// Drawing a TTileBitmap through its 256-entry colour table, nearest neighbour.

#include <QRect>

#include "codec/tile_bitmap.h"

class QImage;

namespace vorbelle {

// Draws the source rectangle of the bitmap's pixels, stretched, into the
// destination rectangle of an RGB32 image. Nothing outside either is touched.
void StretchDIBits(QImage& target, const QRect& dest, const TTileBitmap& bitmap,
                   const QRect& source);

// The control colour (red + 256 green + 65536 blue) of a colour-table entry.
inline uint32_t ColourOf(const RgbQuad& q) {
  return uint32_t(q.rgbRed) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbBlue) << 16;
}

}  // namespace vorbelle
