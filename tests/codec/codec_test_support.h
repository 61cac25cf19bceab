#pragma once
// Small helpers shared by the codec tests: bitmaps of a given size and format,
// single-cell decode/encode, and the known row vectors of every format.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/tile_bitmap.h"

namespace vorbelle::test {

inline constexpr std::array<TTileFormat, TileFormatCount> AllFormats = {
    tf1bpp, tfNES, tfGameBoy, tfVirtualBoy, tfNGPC, tfSNES3bpp, tfSNES, tfSMS, tfGenesis, tfGBA};

// A fresh zeroed bitmap of cols x rows tiles that decodes and encodes format f.
inline TTileBitmap MakeTileBitmap(int32_t cols, int32_t rows, TTileFormat f) {
  TTileBitmap b;
  b.TileWidth = b.TileHeight = 8;
  b.ColCount = cols;
  b.RowCount = rows;
  CreateTileDib(b);
  SetDecodeFormat(b, f);
  SetEncodeFormat(b, f);
  return b;
}

inline void FillBits(TTileBitmap& b, const std::vector<uint8_t>& bytes) {
  std::memcpy(b.Bits, bytes.data(), size_t(b.ImageSize));
}

inline std::vector<uint8_t> BitsOf(const TTileBitmap& b) {
  return {b.Bits, b.Bits + b.ImageSize};
}

// The 64 colour indexes of cell (col, row), row by row.
inline std::vector<uint8_t> CellPixels(const TTileBitmap& b, int32_t col, int32_t row) {
  std::vector<uint8_t> out;
  const int32_t stride = b.PixelWidth();
  for (int32_t y = 0; y < 8; ++y) {
    const uint8_t* p = b.Bits + (row * 8 + y) * stride + col * 8;
    out.insert(out.end(), p, p + 8);
  }
  return out;
}

// Decodes the one tile at `tile` into cell (col, row) of b.
inline void DecodeCell(const uint8_t* tile, TTileBitmap& b, int32_t col, int32_t row) {
  b.SkipTiles = 0;
  b.DestCol = col;
  b.DestRow = row;
  b.DecodeCols = b.DecodeRows = 1;
  DecodeTiles(tile, b);
}

// The bytes of cell (col, row) of b encoded as one tile of b's EncodeFormat.
inline std::vector<uint8_t> EncodeCell(TTileBitmap& b, int32_t col, int32_t row) {
  std::vector<uint8_t> out(size_t(b.EncodeBytesPerTile));
  b.EncodeSkipTiles = 0;
  b.SrcCol = col;
  b.SrcRow = row;
  b.EncodeCols = b.EncodeRows = 1;
  EncodeTiles(b, out.data());
  return out;
}

// One tile that is zero except for `bytes`, and whose pixels are zero except
// for row y. Each vector holds in both directions.
struct RowVector {
  TTileFormat format;
  std::vector<std::pair<int, uint8_t>> bytes;  // (offset in the tile, value)
  int y;
  std::array<uint8_t, 8> pixels;
};

inline std::vector<uint8_t> TileBytes(const RowVector& v) {
  std::vector<uint8_t> tile(size_t(FormatInfo(v.format).BytesPerTile), 0);
  for (auto [offset, value] : v.bytes) tile[size_t(offset)] = value;
  return tile;
}

inline std::vector<uint8_t> TilePixels(const RowVector& v) {
  std::vector<uint8_t> pixels(64, 0);
  std::copy(v.pixels.begin(), v.pixels.end(), pixels.begin() + v.y * 8);
  return pixels;
}

inline const std::vector<RowVector>& RowVectors() {
  static const std::vector<RowVector> vectors = {
      // Row 0 of each format.
      {tf1bpp, {{0, 0xA5}}, 0, {1, 0, 1, 0, 0, 1, 0, 1}},
      {tfNES, {{0, 0x80}, {8, 0x01}}, 0, {1, 0, 0, 0, 0, 0, 0, 2}},
      {tfGameBoy, {{0, 0xF0}, {1, 0xCC}}, 0, {3, 3, 1, 1, 2, 2, 0, 0}},
      {tfVirtualBoy, {{0, 0xE4}, {1, 0x1B}}, 0, {0, 1, 2, 3, 3, 2, 1, 0}},
      {tfNGPC, {{0, 0x1B}, {1, 0xE4}}, 0, {3, 2, 1, 0, 0, 1, 2, 3}},
      {tfSNES3bpp, {{0, 0xF0}, {1, 0xCC}, {16, 0xAA}}, 0, {7, 3, 5, 1, 6, 2, 4, 0}},
      {tfSNES, {{0, 0xF0}, {1, 0xCC}, {16, 0xAA}, {17, 0xFF}}, 0, {15, 11, 13, 9, 14, 10, 12, 8}},
      {tfSMS, {{0, 0xF0}, {1, 0xCC}, {2, 0xAA}, {3, 0xFF}}, 0, {15, 11, 13, 9, 14, 10, 12, 8}},
      {tfGenesis, {{0, 0x12}, {1, 0x34}, {2, 0x56}, {3, 0x78}}, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
      {tfGBA, {{0, 0x12}, {1, 0x34}, {2, 0x56}, {3, 0x78}}, 0, {2, 1, 4, 3, 6, 5, 8, 7}},
      {tfGBA, {{0, 0x21}, {1, 0x43}, {2, 0x65}, {3, 0x87}}, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
      // Row 7 of each format: pins the row stride of every plane and byte.
      {tf1bpp, {{7, 0x81}}, 7, {1, 0, 0, 0, 0, 0, 0, 1}},
      {tfNES, {{7, 0x80}, {15, 0x01}}, 7, {1, 0, 0, 0, 0, 0, 0, 2}},
      {tfGameBoy, {{14, 0xF0}, {15, 0xCC}}, 7, {3, 3, 1, 1, 2, 2, 0, 0}},
      {tfVirtualBoy, {{14, 0xE4}, {15, 0x1B}}, 7, {0, 1, 2, 3, 3, 2, 1, 0}},
      {tfNGPC, {{14, 0x1B}, {15, 0xE4}}, 7, {3, 2, 1, 0, 0, 1, 2, 3}},
      {tfSNES3bpp, {{14, 0xF0}, {15, 0xCC}, {23, 0xAA}}, 7, {7, 3, 5, 1, 6, 2, 4, 0}},
      {tfSNES, {{14, 0xF0}, {15, 0xCC}, {30, 0xAA}, {31, 0xFF}}, 7,
       {15, 11, 13, 9, 14, 10, 12, 8}},
      {tfSMS, {{28, 0xF0}, {29, 0xCC}, {30, 0xAA}, {31, 0xFF}}, 7, {15, 11, 13, 9, 14, 10, 12, 8}},
      {tfGenesis, {{28, 0x12}, {29, 0x34}, {30, 0x56}, {31, 0x78}}, 7, {1, 2, 3, 4, 5, 6, 7, 8}},
      {tfGBA, {{28, 0x12}, {29, 0x34}, {30, 0x56}, {31, 0x78}}, 7, {2, 1, 4, 3, 6, 5, 8, 7}},
      // A middle row of the formats whose planes are apart.
      {tfNES, {{3, 0x0F}, {11, 0x3C}}, 3, {0, 0, 2, 2, 3, 3, 1, 1}},
      {tfSNES3bpp, {{6, 0x01}, {7, 0x02}, {19, 0x80}}, 3, {4, 0, 0, 0, 0, 0, 2, 1}},
      {tfSNES, {{6, 0x01}, {7, 0x02}, {22, 0x04}, {23, 0x80}}, 3, {8, 0, 0, 0, 0, 4, 2, 1}},
  };
  return vectors;
}

}  // namespace vorbelle::test
