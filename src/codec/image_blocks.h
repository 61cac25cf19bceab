#pragma once
// Decoding and encoding blocks of tiles against the bytes of an image, never
// past its end.

#include <cstdint>
#include <span>
#include <vector>

#include "codec/tile_bitmap.h"

namespace vorbelle {

// Decodes the record's block from the image bytes at offset. Bytes the block
// would read beyond either end of the image read as 0, so those tiles show
// colour 0; `scratch` holds the zero-padded copy this then needs (keep it from
// call to call and paging allocates nothing once it is large enough). Nothing
// happens when the block does not lie inside the bitmap.
void DecodeTilesWithin(std::span<const uint8_t> image, int64_t offset, TTileBitmap& bitmap,
                       std::vector<uint8_t>& scratch);

// Encodes the record's block into the image bytes at offset, row after row
// (so a later row wins where a block wider than its page overlaps itself),
// writing only the tiles that lie wholly inside the image. Returns the
// number of tiles written. The record's encode fields are as they were after.
int64_t EncodeTilesWithin(TTileBitmap& bitmap, std::span<uint8_t> image, int64_t offset);

// Bytes [Begin, End) of an image.
struct ByteRange {
  int64_t Begin = 0;
  int64_t End = 0;
};

// Places a whole block of tiles, as a placed paste or a picture import does:
// its top-left tile at offset, in format f, each row of the block `stride`
// tiles after the one before, only the tiles wholly inside the image. Returns
// the bytes the block spans (clipped to the image), which the caller announces.
ByteRange EncodeBlockAt(TTileBitmap& block, TTileFormat f, std::span<uint8_t> image,
                        int64_t offset, int64_t stride);

// The bytes a block of cols x rows tiles of bytesPerTile bytes writes when
// its top-left tile is at offset and each row `stride` tiles after the one
// before, in an image of `size` bytes: its tiles wholly inside the image, as
// runs in increasing order, rows that overlap or touch merged into one run.
std::vector<ByteRange> BlockRuns(int64_t cols, int64_t rows, int64_t bytesPerTile, int64_t offset,
                                 int64_t stride, int64_t size);

}  // namespace vorbelle
