/*
 * Checks the tile decoder against rows whose pixels are known, then for a block with skipped
 * source tiles, and checks the span arithmetic that buffers are sized by. The known rows go
 * through single-cell decodes, and the geometry test builds the page it expects from such decodes
 * before comparing it with the result of one DecodeTiles call. Bitmaps start filled with a
 * sentinel, so a pixel left unwritten or written outside the block shows in the comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/decode.h"
#include "codec/encode.h"
#include "codec_test_support.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using test::BitsOf;
using test::MakeTileBitmap;

constexpr uint8_t kSentinel = 0xEE;  // no format decodes to it

TEST(DecodeTiles, KnownRowsOfEveryFormat) {
  const auto& vectors = test::RowVectors();
  for (size_t i = 0; i < vectors.size(); ++i) {
    const test::RowVector& v = vectors[i];
    SCOPED_TRACE(testing::Message() << "vector " << i << ", " << FormatInfo(v.format).Name
                                    << " row " << v.y);
    // Exactly one tile of source, so a read past it is an error under ASan.
    const std::vector<uint8_t> tile = test::TileBytes(v);
    TTileBitmap cell = MakeTileBitmap(1, 1, v.format);
    std::memset(cell.Bits, kSentinel, size_t(cell.ImageSize));
    test::DecodeCell(tile.data(), cell, 0, 0);
    EXPECT_EQ(BitsOf(cell), test::TilePixels(v));
  }
}

class DecodeGeometry : public testing::TestWithParam<TTileFormat> {};

// Block of 3 x 2 tiles at tile (2, 1) of a 6 x 4 bitmap, one tile skipped
// after each source row: tiles 0, 1, 2 and 4, 5, 6 land in the block and no
// other bitmap byte changes.
TEST_P(DecodeGeometry, SkippedBlockReadsItsTilesAndWritesOnlyItsCells) {
  const TTileFormat f = GetParam();
  const int32_t bpt = FormatInfo(f).BytesPerTile;
  TTileBitmap page = MakeTileBitmap(6, 4, f);
  std::memset(page.Bits, kSentinel, size_t(page.ImageSize));
  page.SkipTiles = 1;
  page.DecodeCols = 3;
  page.DecodeRows = 2;
  page.DestCol = 2;
  page.DestRow = 1;
  ASSERT_EQ(DecodeSpan(page), 7 * bpt);
  // The buffer ends with the last tile of the block. Tile 3, the skipped one, holds random bytes
  // too, so reading it in place of tile 4 would show in the second row.
  const std::vector<uint8_t> src = test::RandomBytes(size_t(7 * bpt), 700 + f);

  DecodeTiles(src.data(), page);

  TTileBitmap expected = MakeTileBitmap(6, 4, f);
  std::memset(expected.Bits, kSentinel, size_t(expected.ImageSize));
  // The source pitch is 3 + 1 = 4 tiles: r = 1, c = 2 takes tile 1 * 4 + 2 = 6 and puts it in cell
  // (4, 2).
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      test::DecodeCell(src.data() + (r * 4 + c) * bpt, expected, 2 + c, 1 + r);
  EXPECT_EQ(BitsOf(page), BitsOf(expected));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, DecodeGeometry, testing::ValuesIn(test::AllFormats),
                         [](const auto& info) { return std::string(FormatInfo(info.param).Name); });

TEST(BlockSpan, DecodeAndEncodeSpansRunFromFirstToLastByte) {
  struct Case {
    TTileFormat format;
    int32_t cols, rows, skip;
    int64_t bytes;
  };
  // The span is (rows - 1) * (cols + skip) + cols tiles, or 0 when either side is 0. For
  // tfSNES3bpp, 2 x 3 with skip 5 gives 2 * 7 + 2 = 16 tiles of 24 bytes, 384 in all.
  const std::vector<Case> cases = {
      {tfSNES, 3, 2, 1, 7 * 32},
      {tf1bpp, 1, 1, 0, 8},
      {tfNES, 16, 16, 0, 256 * 16},
      {tfSNES3bpp, 2, 3, 5, (2 * 7 + 2) * 24},
      {tfGBA, 4, 1, 9, 4 * 32},  // no skip after the last row
      {tfGenesis, 64, 64, 0, 4096 * 32},
      {tfGameBoy, 3, 0, 1, 0},
      {tfGameBoy, 0, 3, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << FormatInfo(c.format).Name << " " << c.cols << "x"
                                    << c.rows << " skip " << c.skip);
    TTileBitmap b;
    SetDecodeFormat(b, c.format);
    SetEncodeFormat(b, c.format);
    b.DecodeCols = b.EncodeCols = c.cols;
    b.DecodeRows = b.EncodeRows = c.rows;
    b.SkipTiles = b.EncodeSkipTiles = c.skip;
    EXPECT_EQ(DecodeSpan(b), c.bytes);
    EXPECT_EQ(EncodeSpan(b), c.bytes);
  }
}

}  // namespace
}  // namespace vorbelle
