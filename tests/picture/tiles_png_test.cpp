// A block of tiles written as a PNG straight from its bytes, against the
// view's export of the same block: its picture decoded, then the writer.

#include "picture/tiles_png.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/codec_test_support.h"
#include "codec/packed_rows.h"
#include "picture/png_deflate.h"
#include "picture/png_test_decoder.h"
#include "picture/png_write.h"
#include "picture/tile_picture.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

std::array<RgbQuad, 256> SomeColours() {
  std::array<RgbQuad, 256> c{};
  for (size_t i = 0; i < 256; ++i) c[i] = {uint8_t(i * 7), uint8_t(100 + i), uint8_t(255 - i * 3), 0};
  return c;
}

// The view's way: the tiles decoded into a page with the colours, the block
// taken out of it as a picture, the picture written.
EncodedPicture ThroughThePicture(const Bytes& tiles, TTileFormat f, int32_t columns, int32_t rows) {
  TTileBitmap page = test::MakeTileBitmap(columns, rows, f);
  page.DecodeCols = columns;
  page.DecodeRows = rows;
  page.Info.bmiColors = SomeColours();
  DecodeTiles(tiles.data(), page);
  return WritePng(PictureOfTiles(page, 0, 0, columns, rows));
}

// Blocks from one tile to ones whose rows are deflated in several pieces and
// whose random pixels fill several IDAT chunks.
struct Size {
  int32_t columns, rows;
};
constexpr Size kSizes[] = {{1, 1}, {3, 1}, {1, 9}, {5, 3}, {16, 140}, {128, 72}};

void ExpectTheViewsFile(const Bytes& source, const char* kind) {
  for (TTileFormat f : test::AllFormats) {
    for (const Size& s : kSizes) {
      SCOPED_TRACE(testing::Message() << FormatInfo(f).Name << " " << kind << " " << s.columns << " x " << s.rows);
      // Exactly the block's bytes: the image ends where the block does.
      const size_t size = size_t(s.columns) * size_t(s.rows) * size_t(FormatInfo(f).BytesPerTile);
      ASSERT_LE(size, source.size());
      const Bytes tiles(source.end() - long(size), source.end());
      const EncodedPicture png = WriteTilesPng(tiles, f, s.columns, s.rows, SomeColours());
      ASSERT_TRUE(png.ok) << png.error;
      const EncodedPicture expected = ThroughThePicture(tiles, f, s.columns, s.rows);
      ASSERT_TRUE(expected.ok) << expected.error;
      EXPECT_TRUE(png.bytes == expected.bytes) << png.bytes.size() << " bytes, the view's " << expected.bytes.size();

      // And the tests' own decoder reads the block's indexes and its 2^bpp colours from it.
      const test::DecodedPng d = test::DecodePng(png.bytes);
      ASSERT_EQ(d.Error, "");
      TTileBitmap page = test::MakeTileBitmap(s.columns, s.rows, f);
      page.DecodeCols = s.columns;
      page.DecodeRows = s.rows;
      DecodeTiles(tiles.data(), page);
      EXPECT_TRUE(d.Indexes == test::BitsOf(page));
      ASSERT_EQ(d.Plte.size(), size_t(1) << FormatInfo(f).BitsPerPixel);
      for (size_t i = 0; i < d.Plte.size(); ++i)
        EXPECT_EQ(d.Plte[i], (std::array<uint8_t, 3>{SomeColours()[i].rgbRed, SomeColours()[i].rgbGreen,
                                                     SomeColours()[i].rgbBlue}))
            << i;
    }
  }
}

TEST(WriteTilesPng, TheViewsFileOfEveryFormatAndSize) {
  ExpectTheViewsFile(test::RandomBytes(128 * 72 * 32, 5), "random");
  const std::filesystem::path real = test::FixturePath("snes/tellinglys.sfc");
  if (real.empty()) GTEST_SKIP() << "the folder of real images is absent: real bytes not checked";
  // Twice over, for the largest block.
  const Bytes once = test::ReadFileBytes(real);
  Bytes twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  ExpectTheViewsFile(twice, "real");
}

// Deflated in parts, the block's pixel rows are packed by part: boundaries
// at a tile row's edge, mid-way through a tile and one tile row a part all
// give the block's indexes.
TEST(WriteTilesPng, InPartsTheBlocksIndexes) {
  const Bytes source = test::RandomBytes(16 * 9 * 32, 7);
  // 72 pixel rows: 3 parts of 24 rows, 5 of 14 or 15, 9 of one tile row.
  for (TTileFormat f : {tf1bpp, tfGameBoy, tfSNES3bpp, tfGBA}) {
    for (int32_t parts : {3, 5, 9}) {
      SCOPED_TRACE(testing::Message() << FormatInfo(f).Name << " in " << parts << " parts");
      const std::span<const uint8_t> tiles(source.data(), size_t(16 * 9 * FormatInfo(f).BytesPerTile));
      const EncodedPicture png = WriteTilesPng(tiles, f, 16, 9, SomeColours(), parts);
      ASSERT_TRUE(png.ok) << png.error;
      const test::DecodedPng d = test::DecodePng(png.bytes);
      ASSERT_EQ(d.Error, "");
      TTileBitmap page = test::MakeTileBitmap(16, 9, f);
      page.DecodeCols = 16;
      page.DecodeRows = 9;
      DecodeTiles(tiles.data(), page);
      EXPECT_TRUE(d.Indexes == test::BitsOf(page));
    }
  }
}

// A block large enough to be deflated in parts by the writer's own choice:
// the batch tool's file is still the view's.
TEST(WriteTilesPng, ALargeBlockIsTheViewsFileToo) {
  // 3 MiB of rows and more at each depth.
  for (const auto& [f, columns] : {std::pair{tf1bpp, 16}, {tfGameBoy, 128}, {tfSNES, 256}}) {
    SCOPED_TRACE(FormatInfo(f).Name);
    const size_t rowBytes = PackedRowBytes(size_t(8 * columns), PackedDepth(FormatInfo(f).BitsPerPixel)) + 1;
    const auto rows = int32_t(3 * 1024 * 1024 / rowBytes / 8 + 1);
    const Bytes tiles = test::RandomBytes(size_t(columns) * size_t(rows) * size_t(FormatInfo(f).BytesPerTile), 8);
    const EncodedPicture png = WriteTilesPng(tiles, f, columns, rows, SomeColours());
    ASSERT_TRUE(png.ok) << png.error;
    const EncodedPicture expected = ThroughThePicture(tiles, f, columns, rows);
    ASSERT_TRUE(expected.ok) << expected.error;
    EXPECT_TRUE(png.bytes == expected.bytes) << png.bytes.size() << " bytes, the view's " << expected.bytes.size();
    const test::DecodedPng d = test::DecodePng(png.bytes);
    ASSERT_EQ(d.Error, "");
    EXPECT_EQ(d.Height, uint32_t(8 * rows));
    // In parts indeed, where the machine runs more than one thread.
    if (DeflateParts(rowBytes * size_t(8 * rows)) > 1)
      EXPECT_FALSE(png.bytes == WriteTilesPng(tiles, f, columns, rows, SomeColours(), 1).bytes);
  }
}

TEST(WriteTilesPng, TheRefusalsOfTheWriter) {
  const Bytes tiles = test::RandomBytes(32 * 200, 6);
  struct Case {
    TTileFormat format;
    int32_t columns, rows;
    size_t bytes;  // of `tiles` handed in
    const char* error;
  };
  const Case cases[] = {
      {tfSNES, 0, 1, tiles.size(), kPictureHasNoPixels},
      {tfSNES, 1, 0, tiles.size(), kPictureHasNoPixels},
      {tfSNES, 10, 20, tiles.size() - 1, kPictureHasNoPixels},  // a byte short of the block
      {tf1bpp, 125001, 1, 125001 * 8, kPngTooLarge},            // 1,000,008 pixels across
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows << " in " << c.bytes << " bytes");
    const Bytes big(c.bytes > tiles.size() ? c.bytes : 0, 0);
    const std::span<const uint8_t> span = big.empty() ? std::span(tiles).first(c.bytes) : std::span(big);
    const EncodedPicture png = WriteTilesPng(span, c.format, c.columns, c.rows, SomeColours());
    EXPECT_FALSE(png.ok);
    EXPECT_TRUE(png.bytes.empty());
    EXPECT_EQ(png.error, c.error);
  }
  // The block that just fits is written.
  EXPECT_TRUE(WriteTilesPng(tiles, tfSNES, 10, 20, SomeColours()).ok);
  const Bytes wide(125000 * 8, 0x5A);
  EXPECT_TRUE(WriteTilesPng(wide, tf1bpp, 125000, 1, SomeColours()).ok);
}

}  // namespace
}  // namespace vorbelle
