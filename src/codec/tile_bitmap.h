#pragma once
// TTileBitmap: an 8-bit top-down bitmap of tiles plus the geometry of what is
// decoded into it and encoded out of it.

#include <array>
#include <cstdint>
#include <memory>

#include "codec/tile_format.h"

namespace vorbelle {

struct RgbQuad {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
};
static_assert(sizeof(RgbQuad) == 4);

inline constexpr uint32_t BI_RGB = 0;

struct BitmapInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // negative: rows stored top-down
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct BitmapInfo {
  BitmapInfoHeader bmiHeader;
  std::array<RgbQuad, 256> bmiColors;
};

struct TTileBitmap {
  int32_t TileWidth = 0;
  int32_t TileHeight = 0;
  int32_t ColCount = 0;
  int32_t RowCount = 0;
  uint8_t* Bits = nullptr;                 // colour indexes, stride TileWidth * ColCount
  std::unique_ptr<uint8_t[]> Handle;       // owns the pixel memory behind Bits
  int32_t ImageSize = 0;
  TTileFormat Format = tf1bpp;
  int32_t BytesPerTile = 0;
  int32_t SkipTiles = 0;
  int32_t BitsPerPixel = 0;
  int32_t DestCol = 0;
  int32_t DestRow = 0;
  int32_t DecodeCols = 0;
  int32_t DecodeRows = 0;
  TTileFormat EncodeFormat = tf1bpp;
  int32_t EncodeBytesPerTile = 0;
  int32_t EncodeSkipTiles = 0;
  int32_t SrcCol = 0;
  int32_t SrcRow = 0;
  int32_t EncodeCols = 0;
  int32_t EncodeRows = 0;
  BitmapInfo Info{};

  int32_t PixelWidth() const { return TileWidth * ColCount; }
  int32_t PixelHeight() const { return TileHeight * RowCount; }
};

// (Re)creates the pixel memory for the record's TileWidth/Height and
// Col/RowCount, zero-filled, and rewrites the header of Info. The colour
// table and every other field are left as they were.
void CreateTileDib(TTileBitmap& bitmap);

// Sets the record's decode and encode format fields to one format.
void SetDecodeFormat(TTileBitmap& bitmap, TTileFormat f);
void SetEncodeFormat(TTileBitmap& bitmap, TTileFormat f);

// Makes `to` a copy of `from` with pixel memory of its own: the same
// geometry, pixels, formats and colour table.
void CopyTileBitmap(TTileBitmap& to, const TTileBitmap& from);

// Copies the first `count` colour-table entries from one record to another.
void CopyColours(TTileBitmap& to, const TTileBitmap& from, int count = 16);

// The tile-cell operations.
void SetPixel(TTileBitmap& bitmap, int32_t x, int32_t y, uint8_t index);
void FillCell(TTileBitmap& bitmap, int32_t col, int32_t row, uint8_t index);
void CopyCell(TTileBitmap& dst, int32_t dstCol, int32_t dstRow, const TTileBitmap& src,
              int32_t srcCol, int32_t srcRow);

}  // namespace vorbelle
