#pragma once
// Moving blocks of tiles between a tile bitmap and an indexed picture.

#include <cstdint>

#include "codec/tile_bitmap.h"
#include "picture/indexed_picture.h"

namespace vorbelle {

// The pixels of the cols x rows tiles whose top-left tile is (col, row), as
// they stand in the bitmap, with the bitmap's first 16 colours (the others 0)
// and its decode format's bits per pixel (8 when it has none).
// The block must lie inside the bitmap.
IndexedPicture PictureOfTiles(const TTileBitmap& tiles, int32_t col, int32_t row, int32_t cols,
                              int32_t rows);

// Puts the picture's whole tiles into the record: TileWidth, TileHeight,
// ColCount = width div tileWidth, RowCount = height div tileHeight, fresh
// pixel memory (CreateTileDib) holding those tiles' pixels unchanged, and the
// picture's 256 colours. The pixels right of and below the last whole tile are
// dropped, and no other field of the record changes. False, with the record
// untouched, when the picture holds no whole tile or more pixels than a tile
// bitmap can.
bool TilesFromPicture(TTileBitmap& tiles, const IndexedPicture& picture, int32_t tileWidth,
                      int32_t tileHeight);

}  // namespace vorbelle
