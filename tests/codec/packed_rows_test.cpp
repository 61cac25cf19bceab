// Rows of tiles packed at the format's own depth straight from the tile
// bytes, against the decoder's pixels packed one by one.

#include "codec/packed_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/codec_test_support.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

// Indexes packed one at a time, the first in the highest bits.
Bytes PackedOneByOne(const uint8_t* indexes, size_t width, int depth) {
  Bytes row(PackedRowBytes(width, depth), 0);
  for (size_t x = 0; x < width; ++x)
    row[x * size_t(depth) / 8] |= uint8_t(indexes[x] << (8 - depth - int(x * size_t(depth) % 8)));
  return row;
}

TEST(PackedDepth, OneAndTwoBitsAsTheyAreThreeAndFourInFourTheRestInEight) {
  const int depths[] = {8, 1, 2, 4, 4, 8, 8, 8, 8, 8};
  for (int bits = 0; bits <= 9; ++bits) EXPECT_EQ(PackedDepth(bits), depths[bits]) << bits;
  EXPECT_EQ(PackedRowBytes(9, 1), 2u);
  EXPECT_EQ(PackedRowBytes(8, 2), 2u);
  EXPECT_EQ(PackedRowBytes(3, 4), 2u);
}

TEST(PackTileRows, TheKnownRowOfEveryFormat) {
  for (const test::RowVector& v : test::RowVectors()) {
    SCOPED_TRACE(testing::Message() << FormatInfo(v.format).Name << " row " << v.y);
    const int depth = PackedDepth(FormatInfo(v.format).BitsPerPixel);
    const Bytes tile = test::TileBytes(v);
    const Bytes pixels = test::TilePixels(v);
    for (int y = 0; y < 8; ++y) {
      Bytes row(size_t(depth), 0xEE);
      PackTileRows(tile.data(), v.format, 1, y, 1, row.data(), row.size());
      EXPECT_EQ(row, PackedOneByOne(pixels.data() + 8 * y, 8, depth)) << "row " << y;
    }
  }
}

// Where a block lies in the bytes, which rows are packed, and how far apart
// the rows are put (one byte more, as a PNG's filter byte).
struct Edge {
  int32_t columns, tileRows;
  int64_t firstRow, count;
  size_t gap;
};

constexpr Edge kEdges[] = {
    {1, 1, 0, 8, 0},      // one tile
    {1, 5, 0, 40, 1},     // one column
    {3, 2, 0, 16, 1},     // an odd number of columns
    {16, 4, 0, 32, 1},    // the tool's default width
    {16, 4, 5, 11, 1},    // from inside a tile row to inside the next
    {16, 4, 31, 1, 0},    // the last row alone: the block's last byte
    {7, 3, 8, 8, 3},      // one whole tile row in the middle
    {40, 2, 3, 2, 1},     // wider than a tile row of the cache's lines
};

// Every edge of every format packs what the decoder decodes, from `source`
// (at least 0x8000 + 2560 bytes).
void ExpectTheDecodedPixels(const Bytes& source, const char* kind) {
  for (TTileFormat f : test::AllFormats) {
    const int depth = PackedDepth(FormatInfo(f).BitsPerPixel);
    for (const Edge& e : kEdges) {
      SCOPED_TRACE(testing::Message() << FormatInfo(f).Name << " " << kind << " " << e.columns << " x "
                                      << e.tileRows << " rows " << e.firstRow << "+" << e.count);
      // Exactly the block's bytes: a read past its end is a read past the image's.
      const size_t size = size_t(e.columns) * size_t(e.tileRows) * size_t(FormatInfo(f).BytesPerTile);
      const size_t from = 0x8000 + size_t(f) * 64;
      const Bytes tiles(source.begin() + long(from), source.begin() + long(from + size));
      TTileBitmap decoded = test::MakeTileBitmap(e.columns, e.tileRows, f);
      decoded.DecodeCols = e.columns;
      decoded.DecodeRows = e.tileRows;
      DecodeTiles(tiles.data(), decoded);

      const size_t width = size_t(e.columns) * 8;
      const size_t rowBytes = PackedRowBytes(width, depth);
      const size_t stride = rowBytes + e.gap;
      Bytes out(stride * size_t(e.count), 0xEE);
      PackTileRows(tiles.data(), f, e.columns, e.firstRow, e.count, out.data(), stride);
      for (int64_t i = 0; i < e.count; ++i) {
        const uint8_t* row = out.data() + size_t(i) * stride;
        ASSERT_EQ(Bytes(row, row + rowBytes),
                  PackedOneByOne(decoded.Bits + size_t(e.firstRow + i) * width, width, depth))
            << "row " << e.firstRow + i;
        // What lies between the rows is not the packer's.
        for (size_t g = rowBytes; g < stride; ++g) ASSERT_EQ(row[g], 0xEE) << "row " << e.firstRow + i;
      }
    }
  }
}

TEST(PackTileRows, TheDecodedPixelsOfEveryFormatAtEveryEdge) {
  ExpectTheDecodedPixels(test::RandomBytes(0x10000, 21), "random");
  const std::filesystem::path real = test::FixturePath("snes/tellinglys.sfc");
  if (real.empty()) GTEST_SKIP() << "the folder of real images is absent: real bytes not checked";
  ExpectTheDecodedPixels(test::ReadFileBytes(real), "real");
}

// Rows of one-byte indexes of every width around a byte's end at every depth.
TEST(PackIndexRow, EveryWidthAtEveryDepthAsPackedOneByOne) {
  const Bytes indexes = test::RandomBytes(80, 22);
  for (const int depth : {1, 2, 4, 8}) {
    for (const size_t width : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(8), size_t(9), size_t(17),
                               size_t(64), size_t(67)}) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << ", width " << width);
      Bytes row(width);
      uint8_t all = 0;
      for (size_t x = 0; x < width; ++x) all = uint8_t(all | (row[x] = uint8_t(indexes[x] >> (8 - depth))));
      Bytes packed(PackedRowBytes(width, depth) + 1, 0xEE);
      EXPECT_EQ(PackIndexRow(row.data(), width, depth, packed.data()), all);
      EXPECT_EQ(packed.back(), 0xEE);  // nothing past the row
      packed.pop_back();
      EXPECT_EQ(packed, PackedOneByOne(row.data(), width, depth));
    }
  }
  // An index the depth cannot hold shows in what comes back.
  const uint8_t row[5] = {1, 0, 4, 3, 2};
  uint8_t packed[2];
  EXPECT_NE(PackIndexRow(row, 5, 2, packed) & ~3, 0);
}

TEST(UnpackIndexRow, EveryPartOfARowAtEveryDepth) {
  const Bytes indexes = test::RandomBytes(67, 23);
  for (const int depth : {1, 2, 4, 8}) {
    Bytes row(indexes.size());
    for (size_t x = 0; x < row.size(); ++x) row[x] = uint8_t(indexes[x] >> (8 - depth));
    const Bytes packed = PackedOneByOne(row.data(), row.size(), depth);
    for (size_t first = 0; first <= 9; ++first)
      for (size_t count = 0; first + count <= row.size(); ++count) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << ", pixels " << first << " + " << count);
        Bytes out(count + 1, 0xEE);
        UnpackIndexRow(packed.data(), first, count, depth, out.data());
        ASSERT_EQ(out.back(), 0xEE);  // nothing past the part
        out.pop_back();
        ASSERT_EQ(out, Bytes(row.begin() + long(first), row.begin() + long(first + count)));
      }
  }
}

}  // namespace
}  // namespace vorbelle
