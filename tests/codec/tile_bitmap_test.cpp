/*
 * Exercises a tile bitmap, one byte of colour index per pixel plus a header and a 256-entry colour
 * table, by comparing whole buffers and not just the bytes an operation should touch. The first
 * tests cover making the pixel memory, the two format settings and the colour copy. The cell tests
 * keep a second copy of the pixels, make the same change there by hand and demand that both match,
 * so a stray write anywhere shows. The last one copies a whole bitmap, then overwrites the
 * original to show that the two share no pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/tile_bitmap.h"
#include "codec_test_support.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using test::BitsOf;
using test::MakeTileBitmap;

// Blue is i and green is 255 - i, so no two indexes from 0 to 255 give the same colour. As i never
// equals 255 - i, a table filled in reverse differs from a forward one in every entry: entry 16
// has blue 16 in one and 239 in the other.
RgbQuad Colour(int i) { return {uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x5A), uint8_t(i & 7)}; }

bool SameColour(const RgbQuad& a, const RgbQuad& b) {
  // The reserved byte counts too, so a copy that drops it fails.
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
         a.rgbReserved == b.rgbReserved;
}

// Gives every field that CreateTileDib must keep a value of its own, and a
// header that it must replace.
void FillKeptFieldsAndStaleHeader(TTileBitmap& b) {
  b.Format = tfSMS;
  // The numbers run from 101 to 113 without a repeat, so two fields swapped by mistake show as
  // well as one lost. They are markers only and do not suit the formats set beside them.
  b.BytesPerTile = 101;
  b.SkipTiles = 102;
  b.BitsPerPixel = 103;
  b.DestCol = 104;
  b.DestRow = 105;
  b.DecodeCols = 106;
  b.DecodeRows = 107;
  b.EncodeFormat = tfNGPC;
  b.EncodeBytesPerTile = 108;
  b.EncodeSkipTiles = 109;
  b.SrcCol = 110;
  b.SrcRow = 111;
  b.EncodeCols = 112;
  b.EncodeRows = 113;
  for (int i = 0; i < 256; ++i) b.Info.bmiColors[size_t(i)] = Colour(i);
  // The tests want 40, 8 and zeros in this header, and none of those numbers is in the list, so
  // such a field left alone is noticed.
  b.Info.bmiHeader = {7, 1, 1, 9, 24, 3, 55, 66, 77, 88, 99};
}

// Counterpart of FillKeptFieldsAndStaleHeader. The tile size is checked here but not set there, so
// the caller must have made the tiles 8 x 8 first.
void ExpectKeptFields(const TTileBitmap& b) {
  EXPECT_EQ(b.TileWidth, 8);
  EXPECT_EQ(b.TileHeight, 8);
  EXPECT_EQ(b.Format, tfSMS);
  EXPECT_EQ(b.BytesPerTile, 101);
  EXPECT_EQ(b.SkipTiles, 102);
  EXPECT_EQ(b.BitsPerPixel, 103);
  EXPECT_EQ(b.DestCol, 104);
  EXPECT_EQ(b.DestRow, 105);
  EXPECT_EQ(b.DecodeCols, 106);
  EXPECT_EQ(b.DecodeRows, 107);
  EXPECT_EQ(b.EncodeFormat, tfNGPC);
  EXPECT_EQ(b.EncodeBytesPerTile, 108);
  EXPECT_EQ(b.EncodeSkipTiles, 109);
  EXPECT_EQ(b.SrcCol, 110);
  EXPECT_EQ(b.SrcRow, 111);
  EXPECT_EQ(b.EncodeCols, 112);
  EXPECT_EQ(b.EncodeRows, 113);
  for (int i = 0; i < 256; ++i)
    EXPECT_TRUE(SameColour(b.Info.bmiColors[size_t(i)], Colour(i))) << "colour " << i;
}

TEST(CreateTileDib, EachSizeGetsFreshZeroPixelsAndItsHeaderOnly) {
  TTileBitmap b;
  b.TileWidth = b.TileHeight = 8;
  FillKeptFieldsAndStaleHeader(b);
  // One bitmap goes through all the sizes, so its memory must both shrink and grow: 384, 64,
  // 262144, 24576 and 2880 bytes.
  const std::vector<std::pair<int32_t, int32_t>> sizes = {
      {3, 2}, {1, 1}, {64, 64}, {24, 16}, {5, 9}};
  for (auto [cols, rows] : sizes) {
    SCOPED_TRACE(testing::Message() << cols << " x " << rows << " tiles");
    b.ColCount = cols;
    b.RowCount = rows;
    CreateTileDib(b);

    EXPECT_EQ(b.ColCount, cols);
    EXPECT_EQ(b.RowCount, rows);
    // One byte a pixel: 3 x 2 tiles are 24 * 16 = 384. The assertions stop the test here, before
    // BitsOf and memset go through memory of a wrong size or none.
    ASSERT_EQ(b.ImageSize, cols * 8 * rows * 8);
    ASSERT_NE(b.Bits, nullptr);
    const BitmapInfoHeader& h = b.Info.bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, cols * 8);
    // A negative height marks a top-down DIB, whose first row in memory is the top one.
    EXPECT_EQ(h.biHeight, -rows * 8);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
    EXPECT_EQ(BitsOf(b), std::vector<uint8_t>(size_t(b.ImageSize), 0));
    ExpectKeptFields(b);

    // Dirty every pixel, so the next size must start from fresh memory.
    std::memset(b.Bits, 0x77, size_t(b.ImageSize));
  }
}

TEST(TileBitmapFormat, DecodeAndEncodeFormatsAreSetApart) {
  TTileBitmap b;
  SetDecodeFormat(b, tfSNES3bpp);
  SetEncodeFormat(b, tfGameBoy);
  // The decode side is read after both calls, so a SetEncodeFormat that also wrote the decode
  // fields would fail here.
  EXPECT_EQ(b.Format, tfSNES3bpp);
  EXPECT_EQ(b.BitsPerPixel, 3);
  // 64 pixels of 3 bits are 192 bits, or 24 bytes; the Game Boy's 2 bits make 16.
  EXPECT_EQ(b.BytesPerTile, 24);
  EXPECT_EQ(b.EncodeFormat, tfGameBoy);
  EXPECT_EQ(b.EncodeBytesPerTile, 16);
}

TEST(TileBitmapColours, CopyColoursTakesTheFirstSixteenEntriesOnly) {
  TTileBitmap from, to;
  for (int i = 0; i < 256; ++i) from.Info.bmiColors[size_t(i)] = Colour(i);
  // The reverse order makes each entry tell which table it came from: after the copy entry 15 is
  // Colour(15), while entry 16 is still Colour(239).
  for (int i = 0; i < 256; ++i) to.Info.bmiColors[size_t(i)] = Colour(255 - i);
  CopyColours(to, from);
  for (int i = 0; i < 256; ++i)
    EXPECT_TRUE(SameColour(to.Info.bmiColors[size_t(i)], i < 16 ? Colour(i) : Colour(255 - i)))
        << "colour " << i;
}

// A 3 x 2-tile bitmap of random indexes, and the same bytes to compare with.
struct CellFixture {
  TTileBitmap b = MakeTileBitmap(3, 2, tf1bpp);
  std::vector<uint8_t> expected;
  // The copy is taken after the random fill, so both start equal; a test then applies its change
  // to each.
  explicit CellFixture(uint32_t seed) {
    test::FillBits(b, test::RandomBytes(size_t(b.ImageSize), seed));
    expected = BitsOf(b);
  }
  // 24 is the row length of 3 tiles, so pixel 13, 9 is byte 9 * 24 + 13 = 229. x must stay below
  // 24 and y below 16.
  uint8_t& At(int32_t x, int32_t y) { return expected[size_t(y * 24 + x)]; }
};

TEST(TileCell, SetPixelChangesOnlyItsPixel) {
  struct Case {
    int32_t x, y;
    uint8_t index;
  };
  // The first and last bytes of the buffer, a pixel inside a cell, and one on a cell's edge. Index
  // 200 is far above what 1 bit holds: the pixel takes the whole byte whatever the tile format.
  const std::vector<Case> cases = {{0, 0, 9}, {23, 15, 4}, {13, 9, 200}, {8, 7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pixel " << c.x << ", " << c.y);
    CellFixture f(40);
    SetPixel(f.b, c.x, c.y, c.index);
    f.At(c.x, c.y) = c.index;
    EXPECT_EQ(BitsOf(f.b), f.expected);
  }
}

TEST(TileCell, FillCellChangesOnlyItsCell) {
  struct Case {
    int32_t col, row;
    uint8_t index;
  };
  const std::vector<Case> cases = {{0, 0, 5}, {2, 1, 16}, {1, 0, 0}, {0, 1, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.col << ", " << c.row);
    CellFixture f(41);
    FillCell(f.b, c.col, c.row, c.index);
    // Cell 2, 1 covers x 16 to 23 and y 8 to 15, the bitmap's last corner.
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) f.At(c.col * 8 + x, c.row * 8 + y) = c.index;
    EXPECT_EQ(BitsOf(f.b), f.expected);
  }
}

TEST(TileCell, CopyCellCopiesOnlyTheCellsIndexesNotTheColours) {
  struct Case {
    int32_t dstCol, dstRow, srcCol, srcRow;
  };
  // The last case has equal coordinates but not equal offsets: cell 1, 1 starts at byte 200 in
  // rows of 24 and at byte 136 in the source's rows of 16.
  const std::vector<Case> cases = {{2, 1, 1, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.dstCol << ", " << c.dstRow << " from "
                                    << c.srcCol << ", " << c.srcRow);
    CellFixture f(42);
    for (int i = 0; i < 256; ++i) f.b.Info.bmiColors[size_t(i)] = Colour(i);
    TTileBitmap src = MakeTileBitmap(2, 2, tf1bpp);  // a different stride from the destination
    test::FillBits(src, test::RandomBytes(size_t(src.ImageSize), 43));
    for (int i = 0; i < 256; ++i) src.Info.bmiColors[size_t(i)] = Colour(255 - i);
    const std::vector<uint8_t> srcBefore = BitsOf(src);

    CopyCell(f.b, c.dstCol, c.dstRow, src, c.srcCol, c.srcRow);

    const std::vector<uint8_t> cell = test::CellPixels(src, c.srcCol, c.srcRow);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x)
        f.At(c.dstCol * 8 + x, c.dstRow * 8 + y) = cell[size_t(y * 8 + x)];
    EXPECT_EQ(BitsOf(f.b), f.expected);
    EXPECT_EQ(BitsOf(src), srcBefore);
    for (int i = 0; i < 256; ++i)
      EXPECT_TRUE(SameColour(f.b.Info.bmiColors[size_t(i)], Colour(i))) << "colour " << i;
  }
}

TEST(TileBitmap, CopyTileBitmapOwnsItsPixels) {
  TTileBitmap from = MakeTileBitmap(3, 2, tfSNES);
  test::FillBits(from, test::RandomBytes(size_t(from.ImageSize), 44));
  FillKeptFieldsAndStaleHeader(from);
  for (int i = 0; i < 256; ++i) from.Info.bmiColors[size_t(i)] = Colour(i);
  // Starts smaller than the source, 64 bytes against 384, so the copy has to replace its memory.
  TTileBitmap to = MakeTileBitmap(1, 1, tf1bpp);
  CopyTileBitmap(to, from);
  EXPECT_EQ(to.ColCount, 3);
  EXPECT_EQ(to.RowCount, 2);
  EXPECT_EQ(to.ImageSize, from.ImageSize);
  EXPECT_EQ(BitsOf(to), BitsOf(from));
  ExpectKeptFields(to);
  // The source's own header holds the stale width and height of 1, so the copy's header must be
  // made from the tile counts, not taken over.
  EXPECT_EQ(to.Info.bmiHeader.biWidth, 24);
  EXPECT_EQ(to.Info.bmiHeader.biHeight, -16);
  for (int i = 0; i < 256; ++i)
    EXPECT_TRUE(SameColour(to.Info.bmiColors[size_t(i)], Colour(i))) << "colour " << i;
  // Later changes of the original leave the copy as it was.
  const std::vector<uint8_t> copied = BitsOf(to);
  std::fill_n(from.Bits, from.ImageSize, 0x77);
  EXPECT_NE(to.Bits, from.Bits);
  EXPECT_EQ(BitsOf(to), copied);
}

}  // namespace
}  // namespace vorbelle
