/*
 * Allocates a record's pixel memory, sets its format fields, copies records and edits pixels and
 * cells. Bits only points into the memory Handle owns, so CreateTileDib invalidates pointers taken
 * from it earlier. The pixel and cell functions compute positions from the tile size and ColCount
 * and leave range checks to the caller: coordinates must lie inside the bitmap, and the dimensions
 * must still be those the memory was made for.
 */
#include "codec/tile_bitmap.h"

#include <algorithm>
#include <cstring>

namespace vorbelle {

void CreateTileDib(TTileBitmap& bitmap) {
  const int32_t width = bitmap.PixelWidth();
  const int32_t height = bitmap.PixelHeight();
  const size_t size = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
  // new[]() zero-fills; at least one byte so Bits is never null.
  bitmap.Handle.reset(new uint8_t[std::max<size_t>(size, 1)]());
  bitmap.Bits = bitmap.Handle.get();
  bitmap.ImageSize = int32_t(size);

  BitmapInfoHeader& h = bitmap.Info.bmiHeader;
  // Fields not set below stay 0; a biClrUsed of 0 means the full 256 colours at 8 bits a pixel.
  h = BitmapInfoHeader{};
  h.biSize = sizeof(BitmapInfoHeader);
  h.biWidth = width;
  h.biHeight = -height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
}

void SetDecodeFormat(TTileBitmap& bitmap, TTileFormat f) {
  bitmap.Format = f;
  bitmap.BitsPerPixel = FormatInfo(f).BitsPerPixel;
  bitmap.BytesPerTile = FormatInfo(f).BytesPerTile;
}

// Independent of the decode format, so a record can be read in one format and written in another;
// the pixels stay as they are.
void SetEncodeFormat(TTileBitmap& bitmap, TTileFormat f) {
  bitmap.EncodeFormat = f;
  bitmap.EncodeBytesPerTile = FormatInfo(f).BytesPerTile;
}

void CopyTileBitmap(TTileBitmap& to, const TTileBitmap& from) {
  to.TileWidth = from.TileWidth;
  to.TileHeight = from.TileHeight;
  to.ColCount = from.ColCount;
  to.RowCount = from.RowCount;
  // Sizes the memory from the four dimensions set above, and must precede the pixel copy because
  // it replaces Bits and ImageSize. The two records must be different ones, or the source pixels
  // would be lost here.
  CreateTileDib(to);
  if (from.Bits && to.ImageSize > 0) std::memcpy(to.Bits, from.Bits, size_t(to.ImageSize));
  to.Format = from.Format;
  to.BytesPerTile = from.BytesPerTile;
  to.SkipTiles = from.SkipTiles;
  to.BitsPerPixel = from.BitsPerPixel;
  to.DestCol = from.DestCol;
  to.DestRow = from.DestRow;
  to.DecodeCols = from.DecodeCols;
  to.DecodeRows = from.DecodeRows;
  to.EncodeFormat = from.EncodeFormat;
  to.EncodeBytesPerTile = from.EncodeBytesPerTile;
  to.EncodeSkipTiles = from.EncodeSkipTiles;
  to.SrcCol = from.SrcCol;
  to.SrcRow = from.SrcRow;
  to.EncodeCols = from.EncodeCols;
  to.EncodeRows = from.EncodeRows;
  to.Info.bmiColors = from.Info.bmiColors;  // the header describes the new pixels
}

void CopyColours(TTileBitmap& to, const TTileBitmap& from, int count) {
  std::copy_n(from.Info.bmiColors.begin(), count, to.Info.bmiColors.begin());
}

void SetPixel(TTileBitmap& bitmap, int32_t x, int32_t y, uint8_t index) {
  bitmap.Bits[y * bitmap.PixelWidth() + x] = index;
}

void FillCell(TTileBitmap& bitmap, int32_t col, int32_t row, uint8_t index) {
  const int32_t stride = bitmap.PixelWidth();
  // With 8x8 tiles and 16 columns, cell (2, 1) starts at 1 * 8 * 128 + 2 * 8 = 1040.
  uint8_t* first = bitmap.Bits + row * bitmap.TileHeight * stride + col * bitmap.TileWidth;
  for (int32_t j = 0; j < bitmap.TileHeight; ++j)
    std::memset(first + j * stride, index, size_t(bitmap.TileWidth));
}

void CopyCell(TTileBitmap& dst, int32_t dstCol, int32_t dstRow, const TTileBitmap& src,
              int32_t srcCol, int32_t srcRow) {
  const int32_t dstStride = dst.PixelWidth();
  const int32_t srcStride = src.PixelWidth();
  uint8_t* to = dst.Bits + dstRow * dst.TileHeight * dstStride + dstCol * dst.TileWidth;
  const uint8_t* from = src.Bits + srcRow * src.TileHeight * srcStride + srcCol * src.TileWidth;
  // The size copied is src's, so dst's tiles must be at least as wide and as high.
  for (int32_t j = 0; j < src.TileHeight; ++j)
    std::memcpy(to + j * dstStride, from + j * srcStride, size_t(src.TileWidth));
}

}  // namespace vorbelle
