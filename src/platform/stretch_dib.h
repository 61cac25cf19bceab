#pragma once
// Drawing a TTileBitmap through its 256-entry colour table, nearest neighbour.

#include <QRect>
#include <QRgb>
#include <optional>

#include "codec/tile_bitmap.h"

class QImage;

namespace vorbelle {

// Draws the source rectangle of the bitmap's pixels, stretched, into the
// destination rectangle of an RGB32 image. Nothing outside either is touched.
void StretchDIBits(QImage& target, const QRect& dest, const TTileBitmap& bitmap,
                   const QRect& source);

// Draws the whole bitmap over the whole of an RGB32 image exactly zoom times its
// size (zoom 1..4), each pixel a zoom × zoom block: the same pixels as StretchDIBits
// between those rectangles, in one pass. With a grid colour, the first pixel column
// and row of every tile cell but the first take it, across the whole image. Draws
// nothing when the image is not that size.
void DrawTilesZoomed(QImage& target, const TTileBitmap& bitmap, int zoom,
                     std::optional<QRgb> grid);

// The same for a part of the zoomed picture: the pixels of `part` (in the
// zoomed picture's coordinates, clipped to it) are drawn with their top-left
// at `at` of the target, clipped to it; no grid. Cost follows the part, not
// the bitmap, so a large block draws only what shows.
void DrawTilesZoomedPart(QImage& target, QPoint at, const TTileBitmap& bitmap, int zoom,
                         const QRect& part);

// The control colour (red + 256 green + 65536 blue) of a colour-table entry.
inline uint32_t ColourOf(const RgbQuad& q) {
  return uint32_t(q.rgbRed) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbBlue) << 16;
}

}  // namespace vorbelle
