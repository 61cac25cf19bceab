// The batch tool's blocks: runs of tiles out of an image into picture rows,
// and a picture's tiles back into an image.

#include "batch/tiles_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/codec_test_support.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

std::array<RgbQuad, 256> SomeColours() {
  std::array<RgbQuad, 256> c{};
  for (size_t i = 0; i < 4; ++i) c[i] = {uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i), 0};
  return c;
}

// Tile k of the image from offset on, decoded on its own.
std::vector<uint8_t> TileAt(const Bytes& image, int64_t offset, int64_t k, TTileFormat f) {
  TTileBitmap one = test::MakeTileBitmap(1, 1, f);
  test::DecodeCell(image.data() + offset + k * FormatInfo(f).BytesPerTile, one, 0, 0);
  return test::CellPixels(one, 0, 0);
}

// The 64 indexes of tile (col, row) of a picture.
std::vector<uint8_t> TileOf(const IndexedPicture& p, int32_t col, int32_t row) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) out.push_back(p.At(col * 8 + x, row * 8 + y));
  return out;
}

TEST(ExportTiles, LaysTheTilesOutInRowsOfColumnsWithTheColoursGiven) {
  const Bytes image = test::RandomBytes(5000, 3);
  for (TTileFormat f : test::AllFormats) {
    SCOPED_TRACE(FormatInfo(f).Name);
    // An offset that is not a multiple of the tile size is taken as it is.
    const TilesExport e = ExportTiles(image, f, 7, 12, 3, SomeColours());
    ASSERT_TRUE(e.Error.empty()) << e.Error;
    EXPECT_TRUE(e.Note.empty());
    ASSERT_EQ(e.Picture.Width, 24);
    ASSERT_EQ(e.Picture.Height, 32);
    for (int64_t k = 0; k < 12; ++k)
      ASSERT_EQ(TileOf(e.Picture, int32_t(k % 3), int32_t(k / 3)), TileAt(image, 7, k, f)) << k;
    for (size_t i = 0; i < 256; ++i) {
      EXPECT_EQ(e.Picture.Colours[i].rgbRed, SomeColours()[i].rgbRed) << i;
      EXPECT_EQ(e.Picture.Colours[i].rgbBlue, SomeColours()[i].rgbBlue) << i;
    }
  }
}

TEST(ExportTiles, WithoutACountTakesTheWholeRowsUpToTheEnd) {
  // 1000 bytes of 16-byte tiles from offset 8: 62 whole tiles, 3 rows of 16 and 14 left out.
  const Bytes image = test::RandomBytes(1000, 4);
  TilesExport e = ExportTiles(image, tfNES, 8, std::nullopt, 16, SomeColours());
  ASSERT_TRUE(e.Error.empty()) << e.Error;
  EXPECT_EQ(e.Picture.Width, 128);
  EXPECT_EQ(e.Picture.Height, 24);
  EXPECT_EQ(TileOf(e.Picture, 15, 2), TileAt(image, 8, 47, tfNES));
  EXPECT_EQ(e.Note,
            "σημείωση: τα τελευταία 14 πλακίδια πριν από το τέλος του ROM δεν γεμίζουν μια σειρά "
            "των 16 και έμειναν έξω από την εικόνα");
  // Whole rows to the very end say nothing more.
  e = ExportTiles(image, tfNES, 8, std::nullopt, 31, SomeColours());
  ASSERT_TRUE(e.Error.empty()) << e.Error;
  EXPECT_EQ(e.Picture.Height, 16);
  EXPECT_TRUE(e.Note.empty());
  // Every tile up to the last byte, asked for by count.
  e = ExportTiles(image, tfNES, 8, 62, 62, SomeColours());
  ASSERT_TRUE(e.Error.empty()) << e.Error;
  EXPECT_EQ(TileOf(e.Picture, 61, 0), TileAt(image, 8, 61, tfNES));
}

TEST(ExportTiles, RefusesBlocksThatDoNotFitTheImageOrAPicture) {
  const Bytes image = test::RandomBytes(1000, 4);
  struct Case {
    int64_t offset;
    std::optional<int64_t> tiles;
    int64_t columns;
    std::string error;
  };
  const Case cases[] = {
      {1000, 16, 16,
       "η θέση 0x3E8 (1000) είναι στο τέλος ή πέρα από το τέλος του ROM, που έχει 1000 bytes"},
      {0x7FFFFFFF, std::nullopt, 16,
       "η θέση 0x7FFFFFFF (2147483647) είναι στο τέλος ή πέρα από το τέλος του ROM, που έχει 1000 bytes"},
      {8, 64, 16,
       "από τη θέση 0x8 (8) ως το τέλος του ROM χωρούν 62 πλακίδια της μορφής nes, όχι 64"},
      {990, 1, 1,
       "από τη θέση 0x3DE (990) ως το τέλος του ROM χωρούν 0 πλακίδια της μορφής nes, όχι 1"},
      {0, 20, 16,
       "τα 20 πλακίδια δεν γεμίζουν σειρές των 16 (μια εικόνα έχει μόνο γεμάτες σειρές): δώστε "
       "--tiles πολλαπλάσιο του 16 ή άλλο --columns"},
      {0, 4, 16,
       "τα 4 πλακίδια δεν γεμίζουν σειρές των 16 (μια εικόνα έχει μόνο γεμάτες σειρές): δώστε "
       "--tiles πολλαπλάσιο του 16 ή άλλο --columns"},
      {8, std::nullopt, 63,
       "από τη θέση 0x8 (8) ως το τέλος του ROM χωρούν μόνο 62 πλακίδια της μορφής nes, λιγότερα "
       "από μια σειρά των 63: δώστε μικρότερο --columns"},
      {0, 16, 0, "το --columns πρέπει να είναι από 1 έως 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const TilesExport e = ExportTiles(image, tfNES, c.offset, c.tiles, c.columns, SomeColours());
    EXPECT_EQ(e.Error, c.error);
    EXPECT_EQ(e.Picture.Pixels.size(), 0u);
    EXPECT_TRUE(e.Block.Tiles.empty());
  }
  // One tile more than a picture may hold is refused before anything is decoded.
  const int64_t tiles = MaxTilesPicturePixels / 64 + 1;
  Bytes big(size_t(tiles * 8), 0);
  const TilesExport e = ExportTiles(big, tf1bpp, 0, tiles, 1, SomeColours());
  EXPECT_EQ(e.Error,
            "η εικόνα των 524289 πλακιδίων θα είχε 33554496 pixels, περισσότερα από τα "
            "33554432 που μπορεί να έχει: δώστε λιγότερα --tiles");
  EXPECT_TRUE(e.Picture.Pixels.empty());
}

// The tool's PNG comes straight from the tile bytes the block points at, its
// BMP from the block's picture: each the file of the picture ExportTiles
// gives, for a block that ends where the image does.
TEST(ExportTilesBlock, PointsIntoTheImageAndEncodesAsItsPicture) {
  for (TTileFormat f : test::AllFormats) {
    SCOPED_TRACE(FormatInfo(f).Name);
    const int64_t bpt = FormatInfo(f).BytesPerTile;
    const Bytes image = test::RandomBytes(size_t(7 + 12 * bpt), 13);
    const TilesExport e = ExportTilesBlock(image, f, 7, std::nullopt, 3, SomeColours());
    ASSERT_TRUE(e.Error.empty()) << e.Error;
    EXPECT_EQ(e.Block.Tiles.data(), image.data() + 7);
    EXPECT_EQ(e.Block.Tiles.size(), size_t(12 * bpt));
    EXPECT_EQ(e.Block.Format, f);
    EXPECT_EQ(e.Block.Columns, 3);
    EXPECT_EQ(e.Block.Rows, 4);
    EXPECT_TRUE(e.Picture.Pixels.empty());  // nothing decoded
    const TilesExport decoded = ExportTiles(image, f, 7, std::nullopt, 3, SomeColours());
    for (PictureFormat format : {PictureFormat::Png, PictureFormat::Bmp}) {
      const EncodedPicture file = EncodeTilesBlock(e.Block, format);
      ASSERT_TRUE(file.ok) << file.error;
      EXPECT_TRUE(file.bytes == EncodePicture(decoded.Picture, format).bytes) << int(format);
    }
  }
}

IndexedPicture PictureOfIndexes(int32_t width, int32_t height, uint32_t seed) {
  IndexedPicture p;
  p.Width = width;
  p.Height = height;
  p.Pixels = test::RandomBytes(size_t(width) * size_t(height), seed);
  return p;
}

TEST(ImportTiles, WritesEachPictureRowColumnsTilesAfterTheOneBefore) {
  for (TTileFormat f : test::AllFormats) {
    SCOPED_TRACE(FormatInfo(f).Name);
    const int64_t bpt = FormatInfo(f).BytesPerTile;
    const Bytes before = test::RandomBytes(size_t(bpt * 40), 9);
    // 3 x 2 tiles, with 5 pixels right and 3 below that make no whole tile.
    const IndexedPicture picture = PictureOfIndexes(29, 19, 11);
    Bytes image = before;
    const TilesImport i = ImportTiles(image, f, 5, 7, picture, "p.bmp");
    ASSERT_TRUE(i.Error.empty()) << i.Error;
    EXPECT_EQ(i.Note,
              "σημείωση: η εικόνα 'p.bmp' (29 × 19 pixels) δεν γεμίζει ολόκληρα πλακίδια: "
              "5 στήλες pixels δεξιά και 3 γραμμές κάτω έμειναν έξω");
    // Tiles 0..2 and 7..9 from byte 5 are the picture's, each index with its
    // low bits; every other byte is as it was.
    Bytes expected = before;
    TTileBitmap one = test::MakeTileBitmap(1, 1, f);
    const uint8_t mask = uint8_t((1 << FormatInfo(f).BitsPerPixel) - 1);
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t c = 0; c < 3; ++c) {
        std::vector<uint8_t> pixels = TileOf(picture, c, r);
        test::FillBits(one, pixels);
        const Bytes tile = test::EncodeCell(one, 0, 0);
        std::copy(tile.begin(), tile.end(), expected.begin() + 5 + (r * 7 + c) * bpt);
        for (uint8_t& p : pixels) p &= mask;
        EXPECT_EQ(TileAt(image, 5, r * 7 + c, f), pixels);
      }
    EXPECT_EQ(image, expected);
  }
}

TEST(ImportTiles, WithoutColumnsTheTilesFollowOneAnother) {
  const IndexedPicture picture = PictureOfIndexes(32, 16, 12);  // 4 x 2 tiles
  Bytes image(200, 0xAA);
  ASSERT_TRUE(ImportTiles(image, tf1bpp, 3, std::nullopt, picture, "p.png").Error.empty());
  Bytes stride4(200, 0xAA);
  ASSERT_TRUE(ImportTiles(stride4, tf1bpp, 3, 4, picture, "p.png").Error.empty());
  EXPECT_EQ(image, stride4);
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(TileAt(image, 3, k, tf1bpp), [&] {
      std::vector<uint8_t> t = TileOf(picture, k % 4, k / 4);
      for (uint8_t& p : t) p &= 1;
      return t;
    }()) << k;
  EXPECT_EQ(Bytes(image.begin() + 3 + 64, image.end()), Bytes(200 - 67, 0xAA));
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 3), Bytes(3, 0xAA));
}

TEST(ImportTiles, RefusesPicturesThatDoNotFitAndLeavesTheImageAlone) {
  struct Case {
    int32_t width, height;
    int64_t offset;
    std::optional<int64_t> columns;
    std::string error;
  };
  // The image holds 100 NES tiles (1600 bytes).
  const Case cases[] = {
      {16, 16, 1600, std::nullopt,
       "η θέση 0x640 (1600) είναι στο τέλος ή πέρα από το τέλος του ROM, που έχει 1600 bytes"},
      {7, 64, 0, std::nullopt,
       "η εικόνα 'p.bmp' (7 × 64 pixels) δεν έχει ούτε ένα ολόκληρο πλακίδιο 8 × 8"},
      {64, 7, 0, std::nullopt,
       "η εικόνα 'p.bmp' (64 × 7 pixels) δεν έχει ούτε ένα ολόκληρο πλακίδιο 8 × 8"},
      {136, 8, 0, 16,
       "η εικόνα 'p.bmp' (136 × 8 pixels) έχει πλάτος 17 πλακίδια, περισσότερα από τα 16 του --columns"},
      {16, 8, 0, 0, "το --columns πρέπει να είναι από 1 έως 2147483647"},
      // 10 x 10 tiles end exactly at the end; one byte later they do not.
      {80, 80, 1, std::nullopt,
       "τα 10 × 10 πλακίδια της μορφής nes της εικόνας 'p.bmp', σε σειρές των 10, φτάνουν πέρα από "
       "το τέλος του ROM: από τη θέση 0x1 (1) χρειάζονται 1600 bytes και ως το τέλος υπάρχουν 1599"},
      {8, 16, 0, 100,
       "τα 1 × 2 πλακίδια της μορφής nes της εικόνας 'p.bmp', σε σειρές των 100, φτάνουν πέρα από "
       "το τέλος του ROM: από τη θέση 0x0 (0) χρειάζονται 1616 bytes και ως το τέλος υπάρχουν 1600"},
      // A stride far longer than the image.
      {8, 8 * 300, 0, 2147483647,
       "τα 1 × 300 πλακίδια της μορφής nes της εικόνας 'p.bmp', σε σειρές των 2147483647, φτάνουν "
       "πέρα από το τέλος του ROM: από τη θέση 0x0 (0) χρειάζονται 10273561767264 bytes και ως το "
       "τέλος υπάρχουν 1600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Bytes before = test::RandomBytes(1600, 21);
    Bytes image = before;
    const TilesImport i = ImportTiles(image, tfNES, c.offset, c.columns,
                                      PictureOfIndexes(c.width, c.height, 5), "p.bmp");
    EXPECT_EQ(i.Error, c.error);
    EXPECT_EQ(image, before);
  }
  // A span beyond 64 bits is past the end too, not a wrapped small number;
  // only the picture's size is looked at before that.
  IndexedPicture tall;
  tall.Width = 8;
  tall.Height = 0x7FFFFFF8;
  Bytes untouched = test::RandomBytes(1600, 21);
  EXPECT_EQ(ImportTiles(untouched, tfGBA, 0, 2147483647, tall, "t.png").Error,
            "τα 1 × 268435455 πλακίδια της μορφής gba της εικόνας 't.png', σε σειρές των "
            "2147483647, φτάνουν πέρα από το τέλος του ROM: από τη θέση 0x0 (0) χρειάζονται "
            "9223372036854775807 bytes και ως το τέλος υπάρχουν 1600");
  EXPECT_EQ(untouched, test::RandomBytes(1600, 21));
  // And the last fitting places are taken.
  Bytes image = test::RandomBytes(1600, 21);
  EXPECT_TRUE(ImportTiles(image, tfNES, 0, std::nullopt, PictureOfIndexes(80, 80, 5), "p.bmp")
                  .Error.empty());
  EXPECT_TRUE(ImportTiles(image, tfNES, 0, 98, PictureOfIndexes(16, 16, 5), "p.bmp").Error.empty());
  EXPECT_TRUE(ImportTiles(image, tfNES, 0, 99, PictureOfIndexes(8, 16, 5), "p.bmp").Error.empty());
}

}  // namespace
}  // namespace vorbelle
