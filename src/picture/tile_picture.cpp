/*
 * Copies pixels between a tile bitmap and an indexed picture, one byte a pixel in both, row by row
 * from the top. One direction cuts out a block of tiles; the other rebuilds the bitmap from the
 * whole tiles that fit in the picture.
 */
#include "picture/tile_picture.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vorbelle {

IndexedPicture PictureOfTiles(const TTileBitmap& tiles, int32_t col, int32_t row, int32_t cols,
                              int32_t rows) {
  IndexedPicture picture;
  picture.Width = cols * tiles.TileWidth;
  picture.Height = rows * tiles.TileHeight;
  const size_t stride = size_t(tiles.PixelWidth());
  // The block's first pixel: with 8x8 tiles and a stride of 128, column 2 of row 1 starts at 1 * 8
  // * 128 + 2 * 8 = 1040.
  const uint8_t* from = tiles.Bits + size_t(row * tiles.TileHeight) * stride +
                        size_t(col * tiles.TileWidth);
  // Each pixel written once: a whole-width block is one run of bytes, and
  // nothing is zeroed first.
  if (size_t(picture.Width) == stride) {
    picture.Pixels.assign(from, from + stride * size_t(picture.Height));
  } else {
    picture.Pixels.reserve(size_t(picture.Width) * size_t(picture.Height));
    for (int32_t y = 0; y < picture.Height; ++y, from += stride)
      picture.Pixels.insert(picture.Pixels.end(), from, from + picture.Width);
  }
  std::copy_n(tiles.Info.bmiColors.begin(), 16, picture.Colours.begin());
  // Any other depth leaves the new picture's own value.
  if (tiles.BitsPerPixel >= 1 && tiles.BitsPerPixel <= 8) picture.BitsPerPixel = tiles.BitsPerPixel;
  return picture;
}

// Every refusal comes before the first write to tiles, so false leaves them as they were.
bool TilesFromPicture(TTileBitmap& tiles, const IndexedPicture& picture, int32_t tileWidth,
                      int32_t tileHeight) {
  if (tileWidth <= 0 || tileHeight <= 0) return false;
  const int32_t cols = picture.Width / tileWidth;
  const int32_t rows = picture.Height / tileHeight;
  if (cols <= 0 || rows <= 0) return false;
  if (picture.Pixels.size() < size_t(picture.Width) * size_t(picture.Height)) return false;
  const int64_t width = int64_t(cols) * tileWidth;
  const int64_t height = int64_t(rows) * tileHeight;
  if (width * height > std::numeric_limits<int32_t>::max()) return false;

  tiles.TileWidth = tileWidth;
  tiles.TileHeight = tileHeight;
  tiles.ColCount = cols;
  tiles.RowCount = rows;
  CreateTileDib(tiles);
  // The two strides differ when the width is no multiple of the tile's: a picture 20 wide with
  // tiles of 8 gives 16 bytes from each 20.
  for (int64_t y = 0; y < height; ++y)
    std::memcpy(tiles.Bits + y * width, picture.Pixels.data() + y * picture.Width, size_t(width));
  for (size_t i = 0; i < 256; ++i) {
    tiles.Info.bmiColors[i] = picture.Colours[i];
    tiles.Info.bmiColors[i].rgbReserved = 0;
  }
  return true;
}

}  // namespace vorbelle
