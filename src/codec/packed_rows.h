#pragma once
// The pixel rows of a block of tiles packed at the format's own depth, the
// first pixel in a byte's highest bits: the rows of a paletted PNG, made
// straight from the tile bytes with no picture of one byte a pixel between.

#include <cstddef>
#include <cstdint>

#include "codec/tile_format.h"

namespace vorbelle {

// The depth a picture of `bitsPerPixel` bits an index is packed at: 1 and 2
// as they are, 3 and 4 in 4, anything else in 8.
inline constexpr int PackedDepth(int32_t bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 2 ? bitsPerPixel : bitsPerPixel == 3 || bitsPerPixel == 4 ? 4 : 8;
}

// Bytes of one packed row of `width` pixels at `depth` bits each.
inline constexpr size_t PackedRowBytes(size_t width, int depth) { return (width * size_t(depth) + 7) / 8; }

// Packs pixel rows firstRow .. firstRow + count - 1 of a block of tiles of
// format f, `columns` tiles a row, lying one after another from `tiles` (tile
// k of the block at tiles + k * BytesPerTile), at PackedDepth of the format's
// bits; row i goes to out + i * outStride. Reads the bytes of those rows'
// tiles only and writes PackedRowBytes(8 * columns, depth) bytes a row.
void PackTileRows(const uint8_t* tiles, TTileFormat f, int32_t columns, int64_t firstRow, int64_t count,
                  uint8_t* out, size_t outStride);

// Packs one row of `width` indexes of one byte each at `depth` (1, 2, 4 or 8)
// bits, PackedRowBytes(width, depth) bytes; returns the indexes' bits ORed
// together, so that one that does not fit shows.
uint8_t PackIndexRow(const uint8_t* from, size_t width, int depth, uint8_t* to);

// Unpacks pixels first .. first + count - 1 of a row packed at `depth` (1, 2,
// 4 or 8) bits into one byte each.
void UnpackIndexRow(const uint8_t* from, size_t first, size_t count, int depth, uint8_t* to);

}  // namespace vorbelle
