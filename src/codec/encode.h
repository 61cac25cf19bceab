#pragma once
// EncodeTiles: 8-bit colour indexes -> tile bytes in the record's EncodeFormat.

#include <cstdint>

#include "codec/tile_bitmap.h"

namespace vorbelle {

// Plane byte p of one tile row: bit 7-k is bit p of index[k].
uint8_t GatherPlane(const uint8_t* row, int p);

// Encodes EncodeRows x EncodeCols tiles of the bitmap, starting at tile
// (SrcCol, SrcRow), into dst; EncodeSkipTiles destination tiles after each
// row are left untouched. Each pixel keeps only its low bits-per-pixel bits.
void EncodeTiles(const TTileBitmap& bitmap, uint8_t* dst);

// Bytes EncodeTiles writes (first to last) for the record's current geometry.
int64_t EncodeSpan(const TTileBitmap& bitmap);

}  // namespace vorbelle
