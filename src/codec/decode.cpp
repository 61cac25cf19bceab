/*
 * Unpacks a block of 8x8 tiles into a bitmap with one byte per pixel, going through it one pixel
 * row at a time across all tiles of a tile row. The format is chosen once per call, outside the
 * loops.
 */
#include "codec/decode.h"

#include "codec/pixel_row.h"

namespace vorbelle {

namespace {

template <TTileFormat F>
void DecodeBlock(const uint8_t* src, TTileBitmap& b) {
  const int32_t stride = b.PixelWidth();
  const int32_t bytesPerTile = b.BytesPerTile;
  // Skipped tiles count towards the step: 16 columns, 4 skipped and 32 bytes per tile give 640
  // bytes.
  const int32_t srcRowStep = (b.DecodeCols + b.SkipTiles) * bytesPerTile;
  for (int32_t r = 0; r < b.DecodeRows; ++r) {
    const uint8_t* srcRow = src + int64_t(r) * srcRowStep;
    uint8_t* dstRow = b.Bits + int64_t(b.DestRow + r) * 8 * stride + b.DestCol * 8;
    for (int y = 0; y < 8; ++y) {
      uint8_t* out = dstRow + int64_t(y) * stride;
      const uint8_t* tile = srcRow;
      for (int32_t c = 0; c < b.DecodeCols; ++c, tile += bytesPerTile, out += 8)
        pixel_row::Store64(out, pixel_row::DecodeRow<F>(tile, y));
    }
  }
}

}  // namespace

void DecodeTiles(const uint8_t* src, TTileBitmap& bitmap) {
  if (bitmap.DecodeRows <= 0 || bitmap.DecodeCols <= 0) return;
  pixel_row::WithFormat(bitmap.Format, [&]<TTileFormat F>() { DecodeBlock<F>(src, bitmap); });
}

int64_t DecodeSpan(const TTileBitmap& b) {
  if (b.DecodeRows <= 0 || b.DecodeCols <= 0) return 0;
  // The last row has no skip after it: 2 rows of 16 with 4 skipped, at 32 bytes, span (20 + 16) *
  // 32 = 1152.
  return (int64_t(b.DecodeRows - 1) * (b.DecodeCols + b.SkipTiles) + b.DecodeCols) *
         b.BytesPerTile;
}

}  // namespace vorbelle
