#pragma once
// DecodeTiles: tile bytes in the record's Format -> 8-bit colour indexes.

#include <cstdint>

#include "codec/tile_bitmap.h"

namespace vorbelle {

// Decodes DecodeRows x DecodeCols tiles from src into bitmap.Bits at
// (DestCol, DestRow), skipping SkipTiles source tiles after each row. Writes
// no other byte. The caller keeps the block inside the bitmap and guarantees
// ((DecodeRows-1) * (DecodeCols+SkipTiles) + DecodeCols) * BytesPerTile
// readable bytes at src.
void DecodeTiles(const uint8_t* src, TTileBitmap& bitmap);

// Bytes DecodeTiles reads for the record's current geometry.
int64_t DecodeSpan(const TTileBitmap& bitmap);

}  // namespace vorbelle
