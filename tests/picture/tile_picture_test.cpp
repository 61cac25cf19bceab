/*
 * Checks both directions between a page of tiles and a picture of palette indexes: a block of
 * tiles cut out as a picture, and a picture cut into whole tiles for a clipboard record. Pixels
 * mostly come from one formula of x and y, so a wrong offset or row stride shows up as a wrong
 * index. The clipboard tests start from a record whose format and position fields are filled in,
 * and check that these survive both a success and a refusal. The last test carries the indexes on
 * through encoding and decoding.
 */
#include "picture/tile_picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/codec_test_support.h"

namespace vorbelle {
namespace {

using test::MakeTileBitmap;

// Pixel (x, y) of every numbered bitmap or picture.
uint8_t Numbered(int32_t x, int32_t y) { return uint8_t(x * 3 + y * 5); }

IndexedPicture NumberedPicture(int32_t width, int32_t height) {
  IndexedPicture p;
  p.Width = width;
  p.Height = height;
  // Rows are the outer loop, so pixel (x, y) lands at y * width + x; a zero width or height leaves
  // the buffer empty.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) p.Pixels.push_back(Numbered(x, y));
  // The three channels differ for nearly every index, so swapped channels are noticed: entry 3 is
  // blue 3, green 1, red 252.
  for (size_t i = 0; i < 256; ++i) p.Colours[i] = {uint8_t(i), uint8_t(i / 2), uint8_t(~i), 0};
  return p;
}

TEST(PictureOfTiles, TakesTheBlocksPixelsAndTheFirstSixteenColours) {
  TTileBitmap page = MakeTileBitmap(4, 3, tfNES);
  for (int32_t y = 0; y < page.PixelHeight(); ++y)
    for (int32_t x = 0; x < page.PixelWidth(); ++x) SetPixel(page, x, y, Numbered(x, y));
  // All 256 entries get a non-zero green and red, so the zeros expected from entry 16 on can't
  // simply have been copied from the page.
  for (size_t i = 0; i < 256; ++i) page.Info.bmiColors[i] = {uint8_t(i), 1, 2, 0};

  // Column 1, row 1, two tiles each way: the block starts at pixel (8, 8) and is 16 x 16.
  const IndexedPicture block = PictureOfTiles(page, 1, 1, 2, 2);
  ASSERT_EQ(block.Width, 16);
  ASSERT_EQ(block.Height, 16);
  ASSERT_EQ(block.Pixels.size(), 256u);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(block.At(x, y), Numbered(8 + x, 8 + y)) << x << ", " << y;
  for (size_t i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const RgbQuad expected = i < 16 ? RgbQuad{uint8_t(i), 1, 2, 0} : RgbQuad{};
    EXPECT_EQ(block.Colours[i].rgbBlue, expected.rgbBlue);
    EXPECT_EQ(block.Colours[i].rgbGreen, expected.rgbGreen);
    EXPECT_EQ(block.Colours[i].rgbRed, expected.rgbRed);
  }
  // The whole page, and a single corner tile.
  EXPECT_EQ(PictureOfTiles(page, 0, 0, 4, 3).Pixels, test::BitsOf(page));
  const IndexedPicture corner = PictureOfTiles(page, 3, 2, 1, 1);
  // Tile (3, 2) starts at pixel (24, 16), so its last pixel is the page's (31, 23): 93 + 115 =
  // 208.
  EXPECT_EQ(corner.At(7, 7), Numbered(31, 23));
}

// A clipboard as the last Copy from a 4 bpp view would leave it.
TTileBitmap CopiedClipboard() {
  TTileBitmap clip = MakeTileBitmap(3, 2, tfSNES);
  clip.SkipTiles = 13;
  clip.DestCol = 1;
  clip.DestRow = 2;
  clip.DecodeCols = 3;
  clip.DecodeRows = 2;
  SetEncodeFormat(clip, tfGBA);
  clip.EncodeSkipTiles = 5;
  clip.SrcCol = 1;
  clip.SrcRow = 1;
  clip.EncodeCols = 2;
  clip.EncodeRows = 1;
  return clip;
}

// The fields that placing a picture must not touch, with the values CopiedClipboard gave them.
// Size, pixels and colours are left to the callers, because a success replaces them.
void ExpectOtherFieldsKept(const TTileBitmap& clip) {
  EXPECT_EQ(clip.Format, tfSNES);
  EXPECT_EQ(clip.BytesPerTile, 32);
  EXPECT_EQ(clip.BitsPerPixel, 4);
  EXPECT_EQ(clip.SkipTiles, 13);
  EXPECT_EQ(clip.DestCol, 1);
  EXPECT_EQ(clip.DestRow, 2);
  EXPECT_EQ(clip.DecodeCols, 3);
  EXPECT_EQ(clip.DecodeRows, 2);
  EXPECT_EQ(clip.EncodeFormat, tfGBA);
  EXPECT_EQ(clip.EncodeBytesPerTile, 32);
  EXPECT_EQ(clip.EncodeSkipTiles, 5);
  EXPECT_EQ(clip.SrcCol, 1);
  EXPECT_EQ(clip.SrcRow, 1);
  EXPECT_EQ(clip.EncodeCols, 2);
  EXPECT_EQ(clip.EncodeRows, 1);
}

TEST(TilesFromPicture, KeepsTheWholeTilesAndDropsTheEdges) {
  TTileBitmap clip = CopiedClipboard();
  // Neither side is a multiple of 8: 100 / 8 gives 12 columns with 4 pixels over, 50 / 8 gives 6
  // rows with 2 over.
  const IndexedPicture picture = NumberedPicture(100, 50);
  ASSERT_TRUE(TilesFromPicture(clip, picture, 8, 8));
  EXPECT_EQ(clip.TileWidth, 8);
  EXPECT_EQ(clip.TileHeight, 8);
  EXPECT_EQ(clip.ColCount, 12);
  EXPECT_EQ(clip.RowCount, 6);
  EXPECT_EQ(clip.ImageSize, 96 * 48);
  EXPECT_EQ(clip.Info.bmiHeader.biWidth, 96);
  // A negative height marks a top-down bitmap, which fits the check below that row 0 comes first
  // in Bits.
  EXPECT_EQ(clip.Info.bmiHeader.biHeight, -48);
  // Source rows are 100 pixels apart, the copy's 96. A straight copy of the buffer would put
  // Numbered(96, 0), 288 wrapped to 32, at Bits[96] instead of Numbered(0, 1), which is 5.
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 96; ++x)
      ASSERT_EQ(clip.Bits[y * 96 + x], Numbered(x, y)) << x << ", " << y;
  for (size_t i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(clip.Info.bmiColors[i].rgbBlue, uint8_t(i));
    EXPECT_EQ(clip.Info.bmiColors[i].rgbGreen, uint8_t(i / 2));
    EXPECT_EQ(clip.Info.bmiColors[i].rgbRed, uint8_t(~i));
    EXPECT_EQ(clip.Info.bmiColors[i].rgbReserved, 0);
  }
  ExpectOtherFieldsKept(clip);
}

TEST(TilesFromPicture, APictureWithoutAWholeTileLeavesTheRecordAlone) {
  // One side too short is enough for a refusal: 100 x 7 has 12 whole columns but no row, 1 x 8 a
  // row but no column.
  for (const auto& [width, height] : {std::pair{7, 50}, {100, 7}, {7, 7}, {0, 0}, {1, 8}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    TTileBitmap clip = CopiedClipboard();
    // A colour the picture doesn't have: its own entry 3 has blue 3 and its entry 4 blue 4, so the
    // 9 and 0 expected below show that no colour was copied.
    clip.Info.bmiColors[3] = {9, 9, 9, 0};
    const uint8_t* bits = clip.Bits;
    const std::vector<uint8_t> pixels = test::BitsOf(clip);
    EXPECT_FALSE(TilesFromPicture(clip, NumberedPicture(width, height), 8, 8));
    EXPECT_EQ(clip.Bits, bits);
    EXPECT_EQ(test::BitsOf(clip), pixels);
    EXPECT_EQ(clip.ColCount, 3);
    EXPECT_EQ(clip.RowCount, 2);
    EXPECT_EQ(clip.Info.bmiColors[3].rgbBlue, 9);
    EXPECT_EQ(clip.Info.bmiColors[4].rgbBlue, 0);
    ExpectOtherFieldsKept(clip);
  }
  // A picture whose pixel buffer is shorter than its size says.
  TTileBitmap clip = CopiedClipboard();
  IndexedPicture broken = NumberedPicture(16, 16);
  // 16 x 16 needs 256 pixels; with 100 left, copying by the stated size would read past the end of
  // the buffer.
  broken.Pixels.resize(100);
  EXPECT_FALSE(TilesFromPicture(clip, broken, 8, 8));
  EXPECT_EQ(clip.ColCount, 3);
}

TEST(TilesFromPicture, IndexesAreWrittenWithTheLowBitsOfTheTargetFormat) {
  // Index 0x1F placed into a 2 bpp view is colour 3; into the other depths it
  // keeps 1, 3 or 4 bits.
  IndexedPicture picture = NumberedPicture(8, 8);
  std::fill(picture.Pixels.begin(), picture.Pixels.end(), uint8_t(0x1F));
  for (const TTileFormat f : test::AllFormats) {
    SCOPED_TRACE(FormatInfo(f).Name);
    TTileBitmap clip;
    ASSERT_TRUE(TilesFromPicture(clip, picture, 8, 8));
    // EncodeCell is given no format of its own, so the target format has to be set in the record
    // first.
    SetEncodeFormat(clip, f);
    const std::vector<uint8_t> bytes = test::EncodeCell(clip, 0, 0);
    TTileBitmap back = MakeTileBitmap(1, 1, f);
    test::DecodeCell(bytes.data(), back, 0, 0);
    // The mask keeps the low bits: 1 bpp gives 1, 2 bpp 3, 3 bpp 7 and 4 bpp 15.
    const uint8_t expected = uint8_t(0x1F & ((1 << FormatInfo(f).BitsPerPixel) - 1));
    EXPECT_EQ(test::CellPixels(back, 0, 0), std::vector<uint8_t>(64, expected));
    if (f == tfNES) {
      EXPECT_EQ(bytes, std::vector<uint8_t>(16, 0xFF));  // both planes set: colour 3
    }
  }
}

}  // namespace
}  // namespace vorbelle
