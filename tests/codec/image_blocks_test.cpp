// Blocks of tiles decoded from and encoded into the bytes of an image,
// never past its end.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/image_blocks.h"
#include "codec_test_support.h"
#include "codec/decode.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using test::BitsOf;
using test::MakeTileBitmap;

TEST(DecodeTilesWithin, BytesBeyondTheImageReadAsColour0) {
  // tf1bpp: pixel row y of a tile is one byte, so every pixel row of an image
  // of 0xFF bytes is 1 exactly where its byte exists.
  struct Case {
    size_t size;
    int64_t offset;
    int32_t cols, rows, skip;
  };
  const Case cases[] = {
      {256, 0, 4, 2, 0},    // wholly inside
      {256, 64, 4, 4, 2},   // inside up to its last byte: 64 + (3 * 6 + 4) * 8 = 240
      {100, 0, 16, 1, 0},   // the image ends inside tile 12
      {100, 88, 2, 3, 14},  // rows of a page of 16 that start past the end
      {0, 0, 2, 2, 0},      // an empty image
      {40, 64, 1, 1, 0},    // starts beyond the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes from " << c.offset << ", " << c.cols
                                    << " x " << c.rows << " skip " << c.skip);
    const std::vector<uint8_t> image(c.size, 0xFF);
    TTileBitmap block = MakeTileBitmap(c.cols, c.rows, tf1bpp);
    block.SkipTiles = c.skip;
    block.DecodeCols = c.cols;
    block.DecodeRows = c.rows;
    std::fill_n(block.Bits, block.ImageSize, 0xEE);
    std::vector<uint8_t> scratch;
    DecodeTilesWithin(image, c.offset, block, scratch);
    int wrong = 0;
    for (int32_t r = 0; r < c.rows; ++r)
      for (int32_t col = 0; col < c.cols; ++col)
        for (int y = 0; y < 8; ++y) {
          const int64_t byte = c.offset + (int64_t(r) * (c.cols + c.skip) + col) * 8 + y;
          const uint8_t expected = byte < int64_t(c.size) ? 1 : 0;
          for (int x = 0; x < 8; ++x)
            wrong += block.Bits[(r * 8 + y) * block.PixelWidth() + col * 8 + x] != expected;
        }
    EXPECT_EQ(wrong, 0);
  }
}

// Every byte of block tile k, as tfGenesis with all its pixels k + 1.
uint8_t TileByte(int k) { return uint8_t(0x11 * (k + 1)); }

TEST(EncodeTilesWithin, WritesOnlyWholeTilesInsideTheImageAndLaterRowsWin) {
  constexpr uint8_t kUntouched = 0xA5;
  struct Case {
    const char* what;
    size_t size;
    int64_t offset;
    int32_t cols, rows, skip;
  };
  const Case cases[] = {
      {"inside", 1024, 32, 3, 2, 5, },
      {"last tile cut by the end", 32 * 12 + 20, 0, 4, 3, 0},
      {"second row past the end", 32 * 9, 32 * 2, 3, 2, 5},
      {"starts beyond the end", 512, 544, 2, 2, 0},
      {"wider than its page: the second row overlaps the first", 2048, 0, 6, 2, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTileBitmap block = MakeTileBitmap(c.cols, c.rows, tfGenesis);
    for (int32_t r = 0; r < c.rows; ++r)
      for (int32_t col = 0; col < c.cols; ++col) FillCell(block, col, r, uint8_t(r * c.cols + col + 1));
    block.EncodeSkipTiles = c.skip;
    block.EncodeCols = c.cols;
    block.EncodeRows = c.rows;
    std::vector<uint8_t> image(c.size, kUntouched);
    std::vector<uint8_t> expected = image;
    int64_t whole = 0;
    for (int32_t r = 0; r < c.rows; ++r)
      for (int32_t col = 0; col < c.cols; ++col) {
        const int64_t start = c.offset + (int64_t(r) * (c.cols + c.skip) + col) * 32;
        if (start < 0 || start + 32 > int64_t(c.size)) continue;
        std::fill_n(expected.begin() + start, 32, TileByte(r * c.cols + col));
        ++whole;
      }
    EXPECT_EQ(EncodeTilesWithin(block, image, c.offset), whole);
    EXPECT_EQ(image, expected);
    // The record's geometry is as it was.
    EXPECT_EQ(block.EncodeCols, c.cols);
    EXPECT_EQ(block.EncodeRows, c.rows);
    EXPECT_EQ(block.SrcCol, 0);
    EXPECT_EQ(block.SrcRow, 0);
  }
}

TEST(EncodeTilesWithin, ABlockWiderThanItsPageEndsWithItsLaterRow) {
  // Rows of 4 tiles on a page of 3: row 1's first tile lands on slot 3,
  // where row 0's last one went first.
  TTileBitmap block = MakeTileBitmap(4, 2, tfGenesis);
  for (int k = 0; k < 8; ++k) FillCell(block, k % 4, k / 4, uint8_t(k + 1));
  block.EncodeSkipTiles = 3 - 4;
  block.EncodeCols = 4;
  block.EncodeRows = 2;
  std::vector<uint8_t> image(32 * 8, 0);
  EXPECT_EQ(EncodeTilesWithin(block, image, 0), 8);
  const std::vector<uint8_t> slots = {TileByte(0), TileByte(1), TileByte(2), TileByte(4),
                                      TileByte(5), TileByte(6), TileByte(7), 0};
  for (size_t slot = 0; slot < slots.size(); ++slot)
    for (size_t i = 0; i < 32; ++i) ASSERT_EQ(image[slot * 32 + i], slots[slot]) << slot;
}

// The runs a placement names are exactly the bytes it writes: whole tiles
// inside the image, rows that meet joined, in order.
TEST(BlockRuns, NameExactlyTheBytesABlockPlacementWrites) {
  constexpr uint8_t kUntouched = 0xA5;
  struct Case {
    const char* what;
    size_t size;
    int64_t offset;
    int32_t cols, rows, stride;
    size_t runs;
  };
  const Case cases[] = {
      {"narrower than its page: a run a row", 32 * 64, 32, 2, 3, 8, 3},
      {"as wide as its page: one run", 32 * 64, 64, 8, 3, 8, 1},
      {"wider than its page: rows overlap into one run", 32 * 64, 0, 6, 3, 4, 1},
      {"near the end: the cut tile and the rows past it are left out", 32 * 20 + 16, 32 * 14, 3, 3, 4, 2},
      {"beyond the end: nothing", 512, 544, 2, 2, 4, 0},
      {"an offset inside a tile", 32 * 40 + 5, 5, 2, 2, 16, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTileBitmap block = MakeTileBitmap(c.cols, c.rows, tfGenesis);
    for (int32_t r = 0; r < c.rows; ++r)
      for (int32_t col = 0; col < c.cols; ++col) FillCell(block, col, r, uint8_t(r * c.cols + col + 1));
    std::vector<uint8_t> image(c.size, kUntouched);
    EncodeBlockAt(block, tfGenesis, image, c.offset, c.stride);
    const std::vector<ByteRange> runs = BlockRuns(c.cols, c.rows, 32, c.offset, c.stride, int64_t(c.size));
    EXPECT_EQ(runs.size(), c.runs);
    std::vector<bool> named(c.size, false);
    for (size_t i = 0; i < runs.size(); ++i) {
      ASSERT_LT(runs[i].Begin, runs[i].End);
      if (i > 0) {
        EXPECT_LT(runs[i - 1].End, runs[i].Begin);  // apart, in order
      }
      for (int64_t b = runs[i].Begin; b < runs[i].End; ++b) named[size_t(b)] = true;
    }
    for (size_t b = 0; b < c.size; ++b) ASSERT_EQ(named[b], image[b] != kUntouched) << b;
  }
}

constexpr uint8_t kSentinel = 0xEE;  // no format decodes to it


// The page as the decoder sees it when the image is followed by zeros forever.
std::vector<uint8_t> ExpectedPage(const std::vector<uint8_t>& image, int64_t offset,
                                  TTileFormat f, int32_t cols, int32_t rows) {
  TTileBitmap page = MakeTileBitmap(cols, rows, f);
  page.DecodeCols = cols;
  page.DecodeRows = rows;
  std::vector<uint8_t> padded(size_t(DecodeSpan(page)), 0);
  for (size_t i = 0; i < padded.size() && int64_t(i) + offset < int64_t(image.size()); ++i)
    padded[i] = image[size_t(offset) + i];
  DecodeTiles(padded.data(), page);
  return BitsOf(page);
}

class DecodeTilesWithinPage : public testing::TestWithParam<TTileFormat> {};

// Pages inside, across and beyond the end of images exactly as long as their
// bytes, so that any read past the end fails under ASan.
TEST_P(DecodeTilesWithinPage, ShowsTheImageAndZerosPastItsEnd) {
  const TTileFormat f = GetParam();
  const int32_t cols = 9, rows = 8;
  const int64_t page = int64_t(cols) * rows * FormatInfo(f).BytesPerTile;
  const struct {
    int64_t size;
    int64_t offset;
  } cases[] = {
      {page, 0},              // exactly one page
      {page + 7, 7},          // the last page of an image, on no tile boundary
      {3 * page, page + 1},   // a page in the middle
      {page - 1, 0},          // one byte short: the last pixel row's byte is zero
      {5, 0},                 // part of the first tile
      {page, 3},              // runs three bytes past the end
      {page, page},           // starts at the end
      {page, 2 * page + 5},   // starts beyond the end
      {0, 0},                 // an empty image
  };
  std::vector<uint8_t> scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << FormatInfo(f).Name << " size " << c.size << " offset "
                                    << c.offset);
    const std::vector<uint8_t> image = test::RandomBytes(size_t(c.size), uint32_t(c.size + c.offset));
    TTileBitmap bitmap = MakeTileBitmap(cols, rows, f);
    bitmap.DecodeCols = cols;
    bitmap.DecodeRows = rows;
    std::memset(bitmap.Bits, kSentinel, size_t(bitmap.ImageSize));
    DecodeTilesWithin(image, c.offset, bitmap, scratch);
    EXPECT_EQ(BitsOf(bitmap), ExpectedPage(image, c.offset, f, cols, rows));
    if (c.offset >= c.size) {
      EXPECT_EQ(BitsOf(bitmap), std::vector<uint8_t>(size_t(bitmap.ImageSize), 0));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, DecodeTilesWithinPage, testing::ValuesIn(test::AllFormats),
                         [](const auto& info) { return std::string(FormatInfo(info.param).Name); });

TEST(DecodeTilesWithin, PagingPastTheEndReusesTheScratchBuffer) {
  const std::vector<uint8_t> image = test::RandomBytes(1000, 1);
  TTileBitmap bitmap = MakeTileBitmap(16, 16, tfSNES);
  bitmap.DecodeCols = bitmap.DecodeRows = 16;
  std::vector<uint8_t> scratch;
  DecodeTilesWithin(image, 0, bitmap, scratch);
  const uint8_t* buffer = scratch.data();
  ASSERT_NE(buffer, nullptr);
  for (const int64_t offset : {1, 500, 999, 1000, 4000}) {
    DecodeTilesWithin(image, offset, bitmap, scratch);
    EXPECT_EQ(scratch.data(), buffer) << "offset " << offset;
  }
}

TEST(DecodeTilesWithin, LeavesTheBitmapAloneWhenTheBlockDoesNotFit) {
  const std::vector<uint8_t> image = test::RandomBytes(64 * 64 * 32, 2);
  std::vector<uint8_t> scratch;
  TTileBitmap bitmap = MakeTileBitmap(8, 8, tfGBA);
  std::memset(bitmap.Bits, kSentinel, size_t(bitmap.ImageSize));
  const struct {
    int32_t cols, rows, destCol, destRow;
  } cases[] = {{9, 8, 0, 0}, {8, 9, 0, 0}, {8, 8, 1, 0}, {8, 8, 0, 1}, {2, 2, -1, 0}};
  for (const auto& c : cases) {
    bitmap.DecodeCols = c.cols;
    bitmap.DecodeRows = c.rows;
    bitmap.DestCol = c.destCol;
    bitmap.DestRow = c.destRow;
    DecodeTilesWithin(image, 0, bitmap, scratch);
    EXPECT_EQ(BitsOf(bitmap), std::vector<uint8_t>(size_t(bitmap.ImageSize), kSentinel))
        << c.cols << "x" << c.rows << " at " << c.destCol << "," << c.destRow;
  }
}

}  // namespace
}  // namespace vorbelle
