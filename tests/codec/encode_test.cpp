/*
 * Checks the tile encoder, from one bit plane of one pixel row up to a block placed inside a
 * larger buffer. Known rows fix the exact bytes, and the round trips then run encoder and decoder
 * against each other in both directions for each format. The geometry test relies on that round
 * trip: its page is decoded from random tiles, so the bytes expected back are simply those tiles.
 * Destinations are prefilled with values that make a missing or stray write visible.
 */
#include <gtest/gtest.h>

#include <array>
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

constexpr uint8_t kSentinel = 0xEE;

// The bits an index keeps in format f: 4 bits per pixel give (1 << 4) - 1 = 15, and 1 bit gives 1.
uint8_t DepthMask(TTileFormat f) { return uint8_t((1 << FormatInfo(f).BitsPerPixel) - 1); }

TEST(EncodeTiles, KnownRowsOfEveryFormat) {
  const auto& vectors = test::RowVectors();
  for (size_t i = 0; i < vectors.size(); ++i) {
    const test::RowVector& v = vectors[i];
    SCOPED_TRACE(testing::Message() << "vector " << i << ", " << FormatInfo(v.format).Name
                                    << " row " << v.y);
    TTileBitmap cell = MakeTileBitmap(1, 1, v.format);
    test::FillBits(cell, test::TilePixels(v));
    EXPECT_EQ(test::EncodeCell(cell, 0, 0), test::TileBytes(v));
  }
}

TEST(EncodeTiles, IndexesKeepOnlyTheFormatsLowBits) {
  struct Case {
    TTileFormat format;
    uint8_t index, kept;
  };
  // Each kept value is the index cut to the format's depth: 0x0D is 1101 in binary, and its low
  // three bits, 101, are 5.
  const std::vector<Case> cases = {
      {tfSNES, 17, 1},       {tfNES, 6, 2},       {tfGameBoy, 6, 2},   {tfVirtualBoy, 6, 2},
      {tfNGPC, 6, 2},        {tf1bpp, 5, 1},      {tfSNES3bpp, 0x0D, 5}, {tfSMS, 0x17, 7},
      {tfGenesis, 0xF3, 3},  {tfGBA, 0x9C, 0x0C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << FormatInfo(c.format).Name << " index " << int(c.index));
    TTileBitmap high = MakeTileBitmap(1, 1, c.format);
    TTileBitmap low = MakeTileBitmap(1, 1, c.format);
    FillCell(high, 0, 0, c.index);
    FillCell(low, 0, 0, c.kept);
    // Comparing two encodings shows only that the high bits are dropped. An encoder that wrote
    // nothing but zeros would pass too, which is why a tile's actual bytes are checked after the
    // loop.
    EXPECT_EQ(test::EncodeCell(high, 0, 0), test::EncodeCell(low, 0, 0));
  }
  // The tile of 1s in SNES order: plane 0 set, planes 1..3 clear.
  TTileBitmap seventeen = MakeTileBitmap(1, 1, tfSNES);
  FillCell(seventeen, 0, 0, 17);
  std::vector<uint8_t> ones(32, 0);
  // Planes 0 and 1 alternate byte by byte through the first 16 bytes, so row y of plane 0 is byte
  // 2 * y. Planes 2 and 3 fill the last 16 bytes.
  for (int y = 0; y < 8; ++y) ones[size_t(2 * y)] = 0xFF;
  EXPECT_EQ(test::EncodeCell(seventeen, 0, 0), ones);
}

class EncodeRoundTrip : public testing::TestWithParam<TTileFormat> {};

TEST_P(EncodeRoundTrip, DecodingThenEncodingGivesTheBytesBack) {
  const TTileFormat f = GetParam();
  TTileBitmap page = MakeTileBitmap(5, 3, f);
  page.DecodeCols = page.EncodeCols = 5;
  page.DecodeRows = page.EncodeRows = 3;
  // The span is computed from the block's columns and rows, so they have to be set before it is
  // asked for.
  const std::vector<uint8_t> bytes = test::RandomBytes(size_t(DecodeSpan(page)), 1000 + f);

  DecodeTiles(bytes.data(), page);
  for (uint8_t index : BitsOf(page)) ASSERT_EQ(index & ~DepthMask(f), 0) << int(index);
  std::vector<uint8_t> again(bytes.size());
  // Each byte starts as the complement of the one expected there, so a byte the encoder skips can
  // never match by chance.
  for (size_t i = 0; i < again.size(); ++i) again[i] = uint8_t(~bytes[i]);
  EncodeTiles(page, again.data());

  EXPECT_EQ(again, bytes);
}

TEST_P(EncodeRoundTrip, EncodingThenDecodingKeepsTheLowBitsOfEveryIndex) {
  const TTileFormat f = GetParam();
  TTileBitmap from = MakeTileBitmap(5, 3, f);
  TTileBitmap to = MakeTileBitmap(5, 3, f);
  from.EncodeCols = to.DecodeCols = 5;
  from.EncodeRows = to.DecodeRows = 3;
  const std::vector<uint8_t> indexes = test::RandomBytes(size_t(from.ImageSize), 2000 + f);
  test::FillBits(from, indexes);
  std::vector<uint8_t> bytes(size_t(EncodeSpan(from)));

  EncodeTiles(from, bytes.data());
  DecodeTiles(bytes.data(), to);

  std::vector<uint8_t> masked = indexes;
  // The random indexes use all eight bits, but a tile stores only the format's depth, so the
  // higher bits come back as 0.
  for (uint8_t& index : masked) index &= DepthMask(f);
  EXPECT_EQ(BitsOf(to), masked);
}

class EncodeGeometry : public testing::TestWithParam<TTileFormat> {};

// Block of 3 x 2 tiles from tile (2, 1) of a 6 x 4 bitmap, one slot skipped
// after each destination row: slots 0, 1, 2 and 4, 5, 6 take the block's
// cells; slot 3 and the bytes around the span keep their value.
TEST_P(EncodeGeometry, SkippedBlockWritesItsSlotsAndNothingElse) {
  const TTileFormat f = GetParam();
  const int32_t bpt = FormatInfo(f).BytesPerTile;
  TTileBitmap page = MakeTileBitmap(6, 4, f);
  // Every cell of the page is decoded from its own random tile.
  const std::vector<uint8_t> cells = test::RandomBytes(size_t(24 * bpt), 3000 + f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 6; ++c) test::DecodeCell(cells.data() + (r * 6 + c) * bpt, page, c, r);
  page.EncodeSkipTiles = 1;
  page.EncodeCols = 3;
  page.EncodeRows = 2;
  page.SrcCol = 2;
  page.SrcRow = 1;
  ASSERT_EQ(EncodeSpan(page), 7 * bpt);
  // Encoding only reads the bitmap; this copy shows whether it changed any pixel, inside the block
  // or out.
  const std::vector<uint8_t> pixelsBefore = BitsOf(page);

  // Wider than the largest tile, 32 bytes, so a whole tile written just before or just after the
  // span still lands inside the vector and is caught.
  constexpr size_t kGuard = 40;
  std::vector<uint8_t> dst(kGuard + size_t(7 * bpt) + kGuard, kSentinel);
  std::vector<uint8_t> expected = dst;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      // The cell at column 2 + c, row 1 + r was decoded from the tile of the same place in the
      // 6-wide page. For r = 1, c = 2 that is tile 2 * 6 + 4 = 16, and it is expected in slot 1 *
      // 4 + 2 = 6.
      const uint8_t* cell = cells.data() + ((1 + r) * 6 + (2 + c)) * bpt;
      std::memcpy(expected.data() + kGuard + (r * 4 + c) * bpt, cell, size_t(bpt));
    }

  EncodeTiles(page, dst.data() + kGuard);

  EXPECT_EQ(dst, expected);
  EXPECT_EQ(BitsOf(page), pixelsBefore);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, EncodeRoundTrip, testing::ValuesIn(test::AllFormats),
                         [](const auto& info) { return std::string(FormatInfo(info.param).Name); });
INSTANTIATE_TEST_SUITE_P(AllFormats, EncodeGeometry, testing::ValuesIn(test::AllFormats),
                         [](const auto& info) { return std::string(FormatInfo(info.param).Name); });

TEST(GatherPlane, PlaneByteHoldsBitPOfEachPixelLeftmostHighest) {
  struct Case {
    std::array<uint8_t, 8> row;
    int p;
    uint8_t byte;
  };
  // In the row 15, 11, 13, 9, 14, 10, 12, 8 the first four values are odd and the rest even, so
  // plane 0 is 11110000, 0xF0. All eight are at least 8, so plane 3 is 0xFF.
  const std::vector<Case> cases = {
      {{1, 0, 0, 0, 0, 0, 0, 0}, 0, 0x80},
      {{0, 0, 0, 0, 0, 0, 0, 1}, 0, 0x01},
      {{15, 11, 13, 9, 14, 10, 12, 8}, 0, 0xF0},
      {{15, 11, 13, 9, 14, 10, 12, 8}, 1, 0xCC},
      {{15, 11, 13, 9, 14, 10, 12, 8}, 2, 0xAA},
      {{15, 11, 13, 9, 14, 10, 12, 8}, 3, 0xFF},
      {{2, 3, 2, 3, 2, 3, 2, 3}, 0, 0x55},
      {{2, 3, 2, 3, 2, 3, 2, 3}, 1, 0xFF},
      {{0x10, 0x20, 0x40, 0x80, 0xF0, 0x30, 0x50, 0xE0}, 0, 0x00},  // only higher bits set
      {{0x10, 0x20, 0x40, 0x80, 0xF0, 0x30, 0x50, 0xE0}, 3, 0x00},
      {{0x18, 0, 0, 0, 0, 0, 0, 0x08}, 3, 0x81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plane " << c.p << " expected " << int(c.byte));
    // The bytes after the row must not take part.
    std::array<uint8_t, 16> buffer;
    // With all bits set after the row, a ninth pixel taken in would put a 1 into planes that
    // should be 0.
    buffer.fill(0xFF);
    std::copy(c.row.begin(), c.row.end(), buffer.begin());
    EXPECT_EQ(GatherPlane(buffer.data(), c.p), c.byte);
  }
}

}  // namespace
}  // namespace vorbelle
