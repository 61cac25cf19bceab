/*
 * Moves blocks of tiles between a bitmap record and an image when the block may stick out past
 * either end of the image. Decoding pads the missing bytes with zeros and so can show part of a
 * tile, while encoding drops a tile that is not wholly inside. EncodeBlockAt fills in the record's
 * encode fields and hands it to EncodeTilesWithin, which clips row by row. BlockRuns applies the
 * same clipping through RowTilesInside without touching pixels.
 */
#include "codec/image_blocks.h"

#include <algorithm>
#include <cstring>

#include "codec/decode.h"
#include "codec/encode.h"

namespace vorbelle {

namespace {

bool BlockFitsBitmap(const TTileBitmap& b) {
  return b.Bits && b.DestCol >= 0 && b.DestRow >= 0 &&
         int64_t(b.DestCol) + b.DecodeCols <= b.ColCount &&
         int64_t(b.DestRow) + b.DecodeRows <= b.RowCount;
}

// Tiles first .. last - 1 of a row of cols tiles starting at rowStart are the
// ones wholly inside an image of size bytes (none when first >= last).
struct TilesInside {
  int64_t First = 0;
  int64_t Last = 0;
};

// Rounds the first tile up and the last one down, so a tile cut by either end is left out. With
// rowStart -40, 4 tiles of 32 bytes and size 64, First is (40 + 31) / 32 = 2 and Last is min(4,
// 104 / 32) = 3: only tile 2, bytes 24 to 55, is inside.
TilesInside RowTilesInside(int64_t rowStart, int64_t cols, int64_t bytesPerTile, int64_t size) {
  const int64_t before = std::max<int64_t>(0, -rowStart);
  const int64_t room = size - rowStart;
  return {(before + bytesPerTile - 1) / bytesPerTile,
          room < 0 ? 0 : std::min<int64_t>(cols, room / bytesPerTile)};
}

}  // namespace

void DecodeTilesWithin(std::span<const uint8_t> image, int64_t offset, TTileBitmap& bitmap,
                       std::vector<uint8_t>& scratch) {
  if (!BlockFitsBitmap(bitmap)) return;
  const int64_t span = DecodeSpan(bitmap);
  if (span <= 0) return;
  const int64_t size = int64_t(image.size());
  if (offset >= 0 && offset + span <= size) {
    DecodeTiles(image.data() + offset, bitmap);
    return;
  }
  // Clears what an earlier call left, so bytes outside the image decode as 0. With offset -16,
  // span 64 and a large image, image bytes 0 to 47 land at scratch + 16.
  scratch.assign(size_t(span), 0);
  const int64_t first = std::max<int64_t>(offset, 0);
  const int64_t last = std::min(offset + span, size);
  if (first < last)
    std::memcpy(scratch.data() + (first - offset), image.data() + first, size_t(last - first));
  DecodeTiles(scratch.data(), bitmap);
}

int64_t EncodeTilesWithin(TTileBitmap& bitmap, std::span<uint8_t> image, int64_t offset) {
  const int32_t bytesPerTile = bitmap.EncodeBytesPerTile;
  if (bitmap.EncodeRows <= 0 || bitmap.EncodeCols <= 0 || bytesPerTile <= 0) return 0;
  const int64_t size = int64_t(image.size());
  const int32_t cols = bitmap.EncodeCols;
  const int32_t rows = bitmap.EncodeRows;
  const int32_t srcCol = bitmap.SrcCol;
  const int32_t srcRow = bitmap.SrcRow;
  const int64_t rowStep = int64_t(cols + bitmap.EncodeSkipTiles) * bytesPerTile;
  int64_t written = 0;
  // Rows can be clipped differently, so EncodeTiles gets one at a time. The fields changed here
  // are put back after the loop; EncodeBlockAt relies on that when it calls EncodeSpan.
  bitmap.EncodeRows = 1;
  for (int32_t r = 0; r < rows; ++r) {
    const int64_t rowStart = offset + r * rowStep;
    const auto [first, last] = RowTilesInside(rowStart, cols, bytesPerTile, size);
    if (first >= last) continue;
    bitmap.SrcRow = srcRow + r;
    bitmap.SrcCol = srcCol + int32_t(first);
    bitmap.EncodeCols = int32_t(last - first);
    EncodeTiles(bitmap, image.data() + rowStart + first * bytesPerTile);
    written += last - first;
  }
  bitmap.EncodeRows = rows;
  bitmap.EncodeCols = cols;
  bitmap.SrcRow = srcRow;
  bitmap.SrcCol = srcCol;
  return written;
}

ByteRange EncodeBlockAt(TTileBitmap& block, TTileFormat f, std::span<uint8_t> image,
                        int64_t offset, int64_t stride) {
  block.SrcCol = 0;
  block.SrcRow = 0;
  SetEncodeFormat(block, f);
  block.EncodeCols = block.ColCount;
  block.EncodeRows = block.RowCount;
  // Negative when the block is wider than the stride, which makes its rows overlap: 20 columns at
  // stride 16 give -4.
  block.EncodeSkipTiles = int32_t(stride - block.ColCount);
  EncodeTilesWithin(block, image, offset);
  const int64_t size = int64_t(image.size());
  return {std::clamp<int64_t>(offset, 0, size), std::clamp<int64_t>(offset + EncodeSpan(block), 0, size)};
}

// Two rows of 2 tiles of 16 bytes at offset 0 give [0, 32) and [64, 96) with stride 4, but the
// single run [0, 64) with stride 2.
std::vector<ByteRange> BlockRuns(int64_t cols, int64_t rows, int64_t bytesPerTile, int64_t offset,
                                 int64_t stride, int64_t size) {
  std::vector<ByteRange> runs;
  if (cols <= 0 || rows <= 0 || bytesPerTile <= 0) return runs;
  for (int64_t r = 0; r < rows; ++r) {
    const int64_t rowStart = offset + r * stride * bytesPerTile;
    const auto [first, last] = RowTilesInside(rowStart, cols, bytesPerTile, size);
    if (first >= last) continue;
    const ByteRange run{rowStart + first * bytesPerTile, rowStart + last * bytesPerTile};
    // Rows only move forward (the stride is at least one tile), so a run can
    // only meet the one before it.
    if (!runs.empty() && run.Begin <= runs.back().End)
      runs.back().End = std::max(runs.back().End, run.End);
    else
      runs.push_back(run);
  }
  return runs;
}

}  // namespace vorbelle
