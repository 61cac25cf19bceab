// Drawing tile bitmaps: the one-pass zoom of the ROM view against a plain
// per-pixel reference, and the general stretch beside it.

#include <gtest/gtest.h>

#include <QImage>
#include <random>

#include "platform/stretch_dib.h"

namespace vorbelle {
namespace {

constexpr QRgb kGrid = qRgb(192, 192, 192);

// A bitmap of cols × rows tiles with random indexes over all 256 entries and a
// random colour table, so a wrong lookup or a wrong source pixel shows.
TTileBitmap RandomBitmap(int cols, int rows, uint32_t seed) {
  TTileBitmap b;
  b.TileWidth = b.TileHeight = 8;
  b.ColCount = cols;
  b.RowCount = rows;
  CreateTileDib(b);
  std::mt19937 random(seed);
  for (int i = 0; i < b.ImageSize; ++i) b.Bits[i] = uint8_t(random());
  for (RgbQuad& q : b.Info.bmiColors) {
    const uint32_t v = random();
    q = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  }
  return b;
}

// The picture pixel by pixel, straight from what it means.
QImage Reference(const TTileBitmap& b, int zoom, bool grid) {
  QImage image(b.PixelWidth() * zoom, b.PixelHeight() * zoom, QImage::Format_RGB32);
  const int cellWidth = b.TileWidth * zoom, cellHeight = b.TileHeight * zoom;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const RgbQuad& q = b.Info.bmiColors[b.Bits[(y / zoom) * b.PixelWidth() + x / zoom]];
      const bool onGrid = (x > 0 && x % cellWidth == 0) || (y > 0 && y % cellHeight == 0);
      line[x] = grid && onGrid ? kGrid : qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
  }
  return image;
}

// How many pixels of two same-sized images differ.
int Differences(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) n += la[x] != lb[x];
  }
  return n;
}

TEST(DrawTilesZoomed, MatchesThePerPixelReferenceAtEveryZoomWithAndWithoutGrid) {
  const QSize tileCounts[] = {{8, 8}, {9, 13}, {17, 8}, {31, 23}, {64, 64}};
  uint32_t seed = 1;
  for (const QSize tiles : tileCounts)
    for (int zoom = 1; zoom <= 4; ++zoom)
      for (const bool grid : {false, true}) {
        SCOPED_TRACE(testing::Message() << tiles.width() << " x " << tiles.height()
                                        << " tiles, zoom " << zoom << (grid ? ", grid" : ""));
        const TTileBitmap b = RandomBitmap(tiles.width(), tiles.height(), ++seed);
        QImage drawn(b.PixelWidth() * zoom, b.PixelHeight() * zoom, QImage::Format_RGB32);
        drawn.fill(0x123456);
        DrawTilesZoomed(drawn, b, zoom, grid ? std::optional(kGrid) : std::nullopt);
        EXPECT_EQ(Differences(drawn, Reference(b, zoom, grid)), 0);
      }
}

TEST(DrawTilesZoomed, GivesTheSamePixelsAsTheGeneralStretch) {
  for (int zoom = 1; zoom <= 4; ++zoom) {
    SCOPED_TRACE(zoom);
    const TTileBitmap b = RandomBitmap(11, 9, uint32_t(100 + zoom));
    QImage zoomed(b.PixelWidth() * zoom, b.PixelHeight() * zoom, QImage::Format_RGB32);
    QImage stretched = zoomed.copy();
    DrawTilesZoomed(zoomed, b, zoom, std::nullopt);
    StretchDIBits(stretched, stretched.rect(), b, QRect(0, 0, b.PixelWidth(), b.PixelHeight()));
    EXPECT_EQ(zoomed, stretched);
  }
}

TEST(DrawTilesZoomed, DrawsNothingOnAnImageOfAnotherSize) {
  const TTileBitmap b = RandomBitmap(8, 8, 7);
  for (const QSize size : {QSize(64 * 3, 64 * 3 + 1), QSize(64 * 2, 64 * 3), QSize(0, 0)}) {
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    QImage image(size, QImage::Format_RGB32);
    image.fill(0x123456);
    const QImage before = image.copy();
    DrawTilesZoomed(image, b, 3, kGrid);
    EXPECT_EQ(image, before);
  }
  QImage image(64 * 5, 64 * 5, QImage::Format_RGB32);  // a zoom beyond 4
  image.fill(0x123456);
  const QImage before = image.copy();
  DrawTilesZoomed(image, b, 5, kGrid);
  EXPECT_EQ(image, before);
}

// A part of the zoomed picture, drawn into a target at a point: exactly the
// reference's pixels of that part, clipped to the picture and to the target,
// and nothing else of the target.
TEST(DrawTilesZoomedPart, DrawsOnlyThePartAskedForClippedToPictureAndTarget) {
  const TTileBitmap b = RandomBitmap(5, 3, 11);
  struct Case {
    const char* what;
    QRect part;
    QPoint at;
  };
  const Case cases[] = {
      {"the whole picture", {0, 0, 1000, 1000}, {0, 0}},
      {"a part starting mid-pixel", {3, 5, 27, 13}, {7, 2}},
      {"one screen pixel", {17, 9, 1, 1}, {0, 0}},
      {"past the picture's right and bottom", {30, 18, 200, 200}, {1, 1}},
      {"above and left of the picture", {-10, -4, 20, 12}, {5, 5}},
      {"landing partly off the target", {0, 0, 60, 40}, {50, 30}},
      {"landing wholly off the target", {0, 0, 10, 10}, {500, 10}},
  };
  for (int zoom = 1; zoom <= 4; ++zoom) {
    const QImage whole = Reference(b, zoom, false);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " at zoom " << zoom);
      QImage target(80, 60, QImage::Format_RGB32);
      target.fill(0xFF123456u);
      DrawTilesZoomedPart(target, c.at, b, zoom, c.part);
      int wrong = 0;
      for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
          const QPoint inPicture = QPoint(x, y) - c.at + c.part.topLeft();
          const bool drawn = c.part.contains(inPicture) && whole.rect().contains(inPicture);
          const QRgb expected = drawn ? whole.pixel(inPicture) : 0xFF123456u;
          wrong += target.pixel(x, y) != expected;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
}  // namespace vorbelle
