/*
 * Packs a block of 8x8 tiles from the one-byte-per-pixel bitmap back into tile bytes, the reverse
 * of decoding. It uses the record's own Encode fields, so the format and layout written can differ
 * from those decoded.
 */
#include "codec/encode.h"

#include "codec/pixel_row.h"

namespace vorbelle {

namespace {

template <TTileFormat F>
void EncodeBlock(const TTileBitmap& b, uint8_t* dst) {
  const int32_t stride = b.PixelWidth();
  const int32_t bytesPerTile = b.EncodeBytesPerTile;
  // The step passes over the skipped tiles, and the loops below never address their bytes in dst.
  const int32_t dstRowStep = (b.EncodeCols + b.EncodeSkipTiles) * bytesPerTile;
  for (int32_t r = 0; r < b.EncodeRows; ++r) {
    uint8_t* dstRow = dst + int64_t(r) * dstRowStep;
    const uint8_t* srcRow = b.Bits + int64_t(b.SrcRow + r) * 8 * stride + b.SrcCol * 8;
    for (int y = 0; y < 8; ++y) {
      const uint8_t* in = srcRow + int64_t(y) * stride;
      uint8_t* tile = dstRow;
      for (int32_t c = 0; c < b.EncodeCols; ++c, tile += bytesPerTile, in += 8)
        pixel_row::EncodeRow<F>(tile, y, pixel_row::Load64(in));
    }
  }
}

}  // namespace

// Reads eight pixels, so row needs eight readable bytes.
uint8_t GatherPlane(const uint8_t* row, int p) {
  return pixel_row::GatherPlane64(pixel_row::Load64(row), p);
}

void EncodeTiles(const TTileBitmap& bitmap, uint8_t* dst) {
  if (bitmap.EncodeRows <= 0 || bitmap.EncodeCols <= 0) return;
  pixel_row::WithFormat(bitmap.EncodeFormat,
                        [&]<TTileFormat F>() { EncodeBlock<F>(bitmap, dst); });
}

// Callers need this many bytes at dst. One row of 16 tiles at 16 bytes gives 256, whatever the
// skip, as it counts only between rows.
int64_t EncodeSpan(const TTileBitmap& b) {
  if (b.EncodeRows <= 0 || b.EncodeCols <= 0) return 0;
  return (int64_t(b.EncodeRows - 1) * (b.EncodeCols + b.EncodeSkipTiles) + b.EncodeCols) *
         b.EncodeBytesPerTile;
}

}  // namespace vorbelle
