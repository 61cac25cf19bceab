/*
 * Draws an indexed tile bitmap into a QImage by looking each pixel up in a table of its 256
 * colours. It can draw the whole picture at zoom 1 to 4 with an optional grid, a part of the
 * zoomed picture, or a rectangle stretched to another size. The public functions test their input,
 * return without drawing when it does not fit, and build the table once per call. The row loops
 * rely on those tests and check no bounds themselves.
 */
#include "platform/stretch_dib.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cstring>

namespace vorbelle {

namespace {

using ColourTable = std::array<QRgb, 256>;

// The table has an entry for every value of a byte, so lookups need no range test. qRgb sets alpha
// to 255, as Format_RGB32 expects.
ColourTable ScreenColours(const TTileBitmap& bitmap) {
  ColourTable lut;
  for (size_t i = 0; i < lut.size(); ++i) {
    const RgbQuad& q = bitmap.Info.bmiColors[i];
    lut[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  return lut;
}

// One screen row of a zoomed bitmap row: each index looked up once and written
// Zoom times. The zoom is a template argument so the inner write unrolls.
template <int Zoom>
void ZoomRow(QRgb* line, const uint8_t* indexes, int count, const ColourTable& lut) {
  for (int x = 0; x < count; ++x) {
    const QRgb colour = lut[indexes[x]];
    for (int k = 0; k < Zoom; ++k) line[x * Zoom + k] = colour;
  }
}

// Fills the whole target, which must be exactly the zoomed size, or y / Zoom would run past the
// bitmap's last row.
template <int Zoom>
void DrawZoomed(QImage& target, const TTileBitmap& bitmap, const ColourTable& lut,
                std::optional<QRgb> grid) {
  const int width = bitmap.PixelWidth();
  const int screenWidth = width * Zoom;
  const int cellWidth = bitmap.TileWidth * Zoom;
  const int cellHeight = bitmap.TileHeight * Zoom;
  uchar* const bits = target.bits();  // detaches once, not per row
  const qsizetype stride = target.bytesPerLine();
  for (int y = 0; y < target.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
    // A grid line takes the first screen row of each cell but the top one: 8-pixel tiles at zoom 2
    // have lines at 16, 32 and so on. It covers the full width, so no pixels are drawn under it.
    if (grid && y > 0 && y % cellHeight == 0) {
      std::fill(line, line + screenWidth, *grid);
      continue;
    }
    // Every screen row is written from the indexes again rather than copied
    // from the row above: rows of a wide page lie a multiple of 4 KiB apart,
    // and glibc's `rep movsb` copy crawls between such addresses on some hosts.
    ZoomRow<Zoom>(line, bitmap.Bits + size_t(y / Zoom) * size_t(width), width, lut);
    if (grid)
      for (int x = cellWidth; x < screenWidth; x += cellWidth) line[x] = *grid;
  }
}

// The part is measured in zoomed pixels, not bitmap pixels, and `at` is where its top-left corner
// lands. Both must be clipped already.
template <int Zoom>
void DrawZoomedPart(QImage& target, QPoint at, const TTileBitmap& bitmap, const ColourTable& lut,
                    const QRect& part) {
  const int width = bitmap.PixelWidth();
  uchar* const bits = target.bits();
  const qsizetype stride = target.bytesPerLine();
  // Whole bitmap pixels that the part touches, written a pixel at a time at
  // its two ends.
  for (int y = part.top(); y <= part.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(bits + (at.y() + y - part.top()) * stride) + at.x();
    const uint8_t* row = bitmap.Bits + size_t(y / Zoom) * size_t(width);
    int x = part.left();
    // At zoom 3, columns 4 to 12 go in three steps: 4 and 5 finish bitmap pixel 1, whole = (13 -
    // 6) / 3 = 2 covers 6 to 11, and 12 begins pixel 4. A part inside a single bitmap pixel has
    // whole = 0.
    for (; x <= part.right() && x % Zoom != 0; ++x) *line++ = lut[row[x / Zoom]];
    const int whole = (part.right() + 1 - x) / Zoom;
    ZoomRow<Zoom>(line, row + x / Zoom, whole, lut);
    line += whole * Zoom;
    x += whole * Zoom;
    for (; x <= part.right(); ++x) *line++ = lut[row[x / Zoom]];
  }
}

}  // namespace

void DrawTilesZoomedPart(QImage& target, QPoint at, const TTileBitmap& bitmap, int zoom,
                         const QRect& part) {
  if (!bitmap.Bits || target.format() != QImage::Format_RGB32 || zoom < 1 || zoom > 4) return;
  // Clipped to the picture, then where it lands to the target.
  const QRect inPicture = part & QRect(0, 0, bitmap.PixelWidth() * zoom, bitmap.PixelHeight() * zoom);
  // What the clip cut off at the left or top moves the landing by as much: a part from x = -5
  // drawn at 10 lands from 15.
  const QRect landing = QRect(at + (inPicture.topLeft() - part.topLeft()), inPicture.size());
  const QRect room = landing & target.rect();
  // The target's cut is carried back into the picture: a landing from x = -3 starts 3 pixels
  // further in.
  const QRect shown(inPicture.topLeft() + (room.topLeft() - landing.topLeft()), room.size());
  if (shown.isEmpty()) return;
  const ColourTable lut = ScreenColours(bitmap);
  switch (zoom) {
    case 1: DrawZoomedPart<1>(target, room.topLeft(), bitmap, lut, shown); break;
    case 2: DrawZoomedPart<2>(target, room.topLeft(), bitmap, lut, shown); break;
    case 3: DrawZoomedPart<3>(target, room.topLeft(), bitmap, lut, shown); break;
    case 4: DrawZoomedPart<4>(target, room.topLeft(), bitmap, lut, shown); break;
    default: break;
  }
}

void StretchDIBits(QImage& target, const QRect& dest, const TTileBitmap& bitmap,
                   const QRect& source) {
  // dest may reach beyond the target and is clipped, but a source not wholly inside the bitmap
  // draws nothing.
  const QRect clipped = dest.intersected(target.rect());
  const QRect bitmapRect(0, 0, bitmap.PixelWidth(), bitmap.PixelHeight());
  if (clipped.isEmpty() || source.isEmpty() || !bitmap.Bits || !bitmapRect.contains(source))
    return;

  const ColourTable lut = ScreenColours(bitmap);
  const int stride = bitmap.PixelWidth();
  int previousSy = -1;
  const QRgb* previousLine = nullptr;
  for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
    // Measured from the unclipped dest, so clipping does not shift the scale: with 8 source rows
    // over 24, row 10 shows source row 3. The product is 64-bit so that it cannot overflow.
    const int sy = source.top() + int(int64_t(y - dest.top()) * source.height() / dest.height());
    auto* line = reinterpret_cast<QRgb*>(target.scanLine(y)) + clipped.left();
    // When enlarging, neighbouring rows share a source row, and the finished one is copied. The
    // starting -1 matches no bitmap row, so previousLine is set before it is read.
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
    // constScanLine() does not detach, and scanLine() has already done so, so the pointer stays
    // good for the next row.
    previousLine = reinterpret_cast<const QRgb*>(target.constScanLine(y)) + clipped.left();
  }
}

void DrawTilesZoomed(QImage& target, const TTileBitmap& bitmap, int zoom,
                     std::optional<QRgb> grid) {
  // The exact size is required because DrawZoomed runs over every target row. A zoom above 4 can
  // pass this test but draws nothing.
  if (!bitmap.Bits || target.format() != QImage::Format_RGB32 ||
      target.size() != QSize(bitmap.PixelWidth() * zoom, bitmap.PixelHeight() * zoom))
    return;
  const ColourTable lut = ScreenColours(bitmap);
  switch (zoom) {
    case 1: DrawZoomed<1>(target, bitmap, lut, grid); break;
    case 2: DrawZoomed<2>(target, bitmap, lut, grid); break;
    case 3: DrawZoomed<3>(target, bitmap, lut, grid); break;
    case 4: DrawZoomed<4>(target, bitmap, lut, grid); break;
    default: break;
  }
}

}  // namespace vorbelle
