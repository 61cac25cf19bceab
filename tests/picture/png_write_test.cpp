// PNG files of blocks of tiles, checked by the tests' own decoder (zlib and
// the chunk layout, not libpng) and by Python's zlib where python3 is there.

#include "picture/png_write.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/tiles_block.h"
#include "batch/tiles_palette.h"
#include "codec/codec_test_support.h"
#include "codec/packed_rows.h"
#include "picture/picture_read.h"
#include "picture/picture_write.h"
#include "picture/png_row_interface.h"
#include "picture/png_test_decoder.h"
#include "picture/tiles_png.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

// The block the batch tool exports: 5 x 3 tiles of random bytes at offset 0x40.
struct Block {
  Bytes image;
  std::array<RgbQuad, 256> colours;
  TilesExport exported;
};

Block BlockOf(TTileFormat f) {
  Block b;
  b.image = test::RandomBytes(0x2000, 11 + f);
  b.colours = RowColours(DefaultTilesPalette(), FormatInfo(f).BitsPerPixel, 1).Colours;
  b.exported = ExportTiles(b.image, f, 0x40, 15, 5, b.colours);
  return b;
}

TEST(WritePng, EveryFormatAtItsOwnDepthWithItsColoursOnly) {
  const int depths[TileFormatCount] = {1, 2, 2, 2, 2, 4, 4, 4, 4, 4};
  for (TTileFormat f : test::AllFormats) {
    SCOPED_TRACE(FormatInfo(f).Name);
    const int bpp = FormatInfo(f).BitsPerPixel;
    const Block b = BlockOf(f);
    ASSERT_EQ(b.exported.Error, "");
    const IndexedPicture& picture = b.exported.Picture;
    ASSERT_EQ(picture.BitsPerPixel, bpp);
    const EncodedPicture png = EncodePicture(picture, PictureFormat::Png);
    ASSERT_TRUE(png.ok) << png.error;

    const test::DecodedPng d = test::DecodePng(png.bytes);
    ASSERT_EQ(d.Error, "");
    EXPECT_EQ(d.Width, 40u);
    EXPECT_EQ(d.Height, 24u);
    EXPECT_EQ(d.Depth, depths[f]);
    EXPECT_EQ(d.ColourType, 3);
    // No gamma, no physical size, no text: only what the pixels need.
    EXPECT_EQ(d.Chunks.front(), "IHDR");
    EXPECT_EQ(d.Chunks[1], "PLTE");
    EXPECT_EQ(d.Chunks.back(), "IEND");
    for (size_t i = 2; i + 1 < d.Chunks.size(); ++i) EXPECT_EQ(d.Chunks[i], "IDAT") << i;
    // Exactly 2^bpp colours, those of the palette row (what the BMP gives for them).
    ASSERT_EQ(d.Plte.size(), size_t(1) << bpp);
    for (size_t i = 0; i < d.Plte.size(); ++i) {
      EXPECT_EQ(d.Plte[i][0], b.colours[i].rgbRed) << i;
      EXPECT_EQ(d.Plte[i][1], b.colours[i].rgbGreen) << i;
      EXPECT_EQ(d.Plte[i][2], b.colours[i].rgbBlue) << i;
    }
    EXPECT_EQ(d.Indexes, picture.Pixels);

    // Read back and placed where it came from, it writes the same bytes.
    const PictureReadResult back = ReadPicture(png.bytes, {});
    ASSERT_EQ(back.status, PictureReadResult::Status::Ok) << back.error;
    EXPECT_EQ(back.picture.Pixels, picture.Pixels);
    Bytes image(b.image.size(), 0);
    const TilesImport placed = ImportTiles(image, f, 0x40, std::nullopt, back.picture, "back.png");
    ASSERT_EQ(placed.Error, "");
    EXPECT_TRUE(std::equal(image.begin() + 0x40, image.begin() + 0x40 + 15 * FormatInfo(f).BytesPerTile,
                           b.image.begin() + 0x40));
  }
}

TEST(WritePng, OddWidthsFillTheirLastByteAndAnIndexTooLargeIsRefused) {
  for (int bits : {1, 2, 3, 4, 5, 8}) {
    for (int width : {1, 3, 7, 9, 13}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << width << " wide");
      IndexedPicture p;
      p.Width = width;
      p.Height = 2;
      p.BitsPerPixel = bits;
      for (int i = 0; i < 2 * width; ++i) p.Pixels.push_back(uint8_t((i * 5 + 1) % (1 << bits)));
      const EncodedPicture png = WritePng(p);
      ASSERT_TRUE(png.ok) << png.error;
      const test::DecodedPng d = test::DecodePng(png.bytes);
      ASSERT_EQ(d.Error, "");
      EXPECT_EQ(d.Depth, bits <= 2 ? bits : bits <= 4 ? 4 : 8);
      EXPECT_EQ(d.Plte.size(), size_t(1) << bits);
      EXPECT_EQ(d.Indexes, p.Pixels);
      p.Pixels.back() = uint8_t(1 << bits);  // one more than the bits hold
      if (bits < 8) {
        const EncodedPicture refused = WritePng(p);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, "ένας δείκτης χρώματος της εικόνας δεν χωράει στα bits της");
      }
    }
  }
}

// A picture of random indexes of `bits` bits, each run of `run` pixels one
// index, and colours of its own.
IndexedPicture PictureOf(int bits, int32_t width, int32_t height, size_t run, uint32_t seed) {
  IndexedPicture p;
  p.Width = width;
  p.Height = height;
  p.BitsPerPixel = bits;
  p.Pixels = test::RandomBytes(size_t(width) * size_t(height), seed);
  const uint8_t mask = uint8_t((1 << bits) - 1);
  for (size_t i = 0; i < p.Pixels.size(); ++i) p.Pixels[i] = uint8_t(p.Pixels[i / run * run] & mask);
  for (size_t i = 0; i < 256; ++i) p.Colours[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0};
  return p;
}

// The writer deflates its rows in pieces and has libpng write the chunks;
// the file is still the one libpng's row interface makes, whatever the size:
// the zlib header's window (the smallest that holds the pixel bytes) on each
// side of every step, pixels that do not compress and so fill several IDAT
// chunks, runs that do.
TEST(WritePng, TheFileLibpngsRowInterfaceMakes) {
  struct Case {
    int bits;
    int32_t width, height;
    bool random;  // or runs of one index
  };
  const Case cases[] = {
      {1, 7, 3, true},        {2, 13, 100, true},     {8, 255, 1, true},      {8, 256, 1, true},
      {8, 511, 1, true},      {8, 512, 1, false},     {4, 1022, 16, true},    {8, 16383, 1, true},
      {8, 16384, 1, true},    {8, 32767, 1, false},   {8, 40000, 1, true},    {3, 301, 37, false},
      {8, 600, 600, true},    {1, 128, 20000, true},  {4, 1000, 1200, false}, {2, 1000000, 1, true},
      // The largest rows still deflated in one part: just under twice LeastDeflatePartBytes.
      {8, 1000, 2000, true},  {4, 2000, 2000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.width << " x " << c.height
                                    << (c.random ? " random" : " runs"));
    const IndexedPicture p = PictureOf(c.bits, c.width, c.height, c.random ? 1 : 300, uint32_t(c.width + c.bits));
    const EncodedPicture png = WritePng(p);
    ASSERT_TRUE(png.ok) << png.error;

    const int depth = c.bits <= 2 ? c.bits : c.bits <= 4 ? 4 : 8;
    const size_t rowBytes = (size_t(c.width) * size_t(depth) + 7) / 8;
    Bytes rows(rowBytes * size_t(c.height), 0);
    for (size_t y = 0; y < size_t(c.height); ++y)
      for (size_t x = 0; x < size_t(c.width); ++x) {
        const size_t bit = x * size_t(depth);
        rows[y * rowBytes + bit / 8] |= uint8_t(p.Pixels[y * size_t(c.width) + x] << (8 - depth - bit % 8));
      }
    const Bytes expected = test::PngOfRowInterface(uint32_t(c.width), uint32_t(c.height), depth, c.bits,
                                                   p.Colours.data(), rows);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(png.bytes == expected) << png.bytes.size() << " bytes, libpng's " << expected.size();
  }
}

// A picture deflated in parts at once is still one zlib stream of the same
// rows: the tests' decoder (whose zlib checks the Adler-32 of the parts
// joined) and libpng's reader take the same indexes from it. The parts'
// boundaries fall mid-way through a 64 KiB piece of rows and at its edge,
// mid-way through an IDAT chunk, one row a part, more parts asked for than
// there are rows, rows that do not compress and runs that do.
TEST(WritePng, InPartsTheSameIndexes) {
  struct Case {
    int bits;
    int32_t width, height, parts;
    bool random;  // or runs of one index
  };
  // At 8 bits, 1000 pixels wide, a row is 1001 bytes and a piece 65 rows.
  const Case cases[] = {
      {8, 1000, 300, 3, true},  // boundaries at rows 100 and 200: mid-piece
      {8, 1000, 130, 2, true},  // at row 65: a piece's edge
      {8, 1000, 700, 4, false},
      {8, 40000, 4, 4, true},   // one row a part, each stored over several blocks
      {4, 999, 3, 4, true},     // more parts than rows: one a row
      {1, 13, 1000, 5, true},   // the last byte of each row partly filled
      {2, 1000, 1500, 3, true}, {3, 301, 2000, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.width << " x " << c.height << " in " << c.parts
                                    << " parts" << (c.random ? " random" : " runs"));
    const IndexedPicture p = PictureOf(c.bits, c.width, c.height, c.random ? 1 : 700, uint32_t(c.height + c.bits));
    PngRows rows;
    rows.Width = p.Width;
    rows.Height = p.Height;
    rows.BitsPerPixel = c.bits;
    rows.Colours = p.Colours.data();
    rows.Parts = c.parts;
    const int depth = c.bits <= 2 ? c.bits : c.bits <= 4 ? 4 : 8;
    rows.Pack = [&](int32_t first, int32_t count, uint8_t* out, size_t stride) {
      for (int32_t y = 0; y < count; ++y)
        PackIndexRow(p.Pixels.data() + size_t(first + y) * size_t(c.width), size_t(c.width), depth,
                     out + size_t(y) * stride);
      return true;
    };
    const EncodedPicture png = WritePngRows(rows);
    ASSERT_TRUE(png.ok) << png.error;
    // Not the file of one part: the parts end on their own stored blocks.
    EXPECT_FALSE(png.bytes == WritePng(p).bytes);

    const test::DecodedPng d = test::DecodePng(png.bytes);
    ASSERT_EQ(d.Error, "");
    EXPECT_EQ(d.Depth, depth);
    EXPECT_EQ(d.Plte.size(), size_t(1) << c.bits);
    EXPECT_TRUE(d.Indexes == p.Pixels);
    const PictureReadResult back = ReadPicture(png.bytes, {});
    ASSERT_EQ(back.status, PictureReadResult::Status::Ok) << back.error;
    EXPECT_TRUE(back.picture.Pixels == p.Pixels);
  }
}

// An index too large in any part refuses the whole picture, as in one part.
TEST(WritePng, AnIndexTooLargeInAnyPartIsRefused) {
  for (int32_t row : {0, 150, 299}) {
    SCOPED_TRACE(row);
    IndexedPicture p;
    p.Width = 1000;
    p.Height = 300;
    p.BitsPerPixel = 2;
    p.Pixels.assign(size_t(p.Width) * size_t(p.Height), 3);
    p.Pixels[size_t(row) * 1000 + 500] = 4;
    PngRows rows;
    rows.Width = p.Width;
    rows.Height = p.Height;
    rows.BitsPerPixel = 2;
    rows.Colours = p.Colours.data();
    rows.Parts = 3;
    rows.Pack = [&](int32_t first, int32_t count, uint8_t* out, size_t stride) {
      uint8_t seen = 0;
      for (int32_t y = 0; y < count; ++y)
        seen = uint8_t(seen | PackIndexRow(p.Pixels.data() + size_t(first + y) * 1000, 1000, 2,
                                           out + size_t(y) * stride));
      return (seen & ~3) == 0;
    };
    const EncodedPicture png = WritePngRows(rows);
    EXPECT_FALSE(png.ok);
    EXPECT_TRUE(png.bytes.empty());
    EXPECT_EQ(png.error, "ένας δείκτης χρώματος της εικόνας δεν χωράει στα bits της");
  }
}

// The same files through Python's zlib and a decoder of its own, where
// python3 is installed.
TEST(WritePng, PythonsZlibReadsTheSameIndexes) {
  if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 with zlib is not installed";
  test::TempDir dir;
  const std::string script = (std::filesystem::path(VORBELLE_TESTS_DIR) / "picture/png_check.py").string();
  std::string command = "python3 '" + script + "'";
  for (TTileFormat f : test::AllFormats) {
    const Block b = BlockOf(f);
    const EncodedPicture png = EncodePicture(b.exported.Picture, PictureFormat::Png);
    ASSERT_TRUE(png.ok);
    const std::string name = FormatInfo(f).Name;
    command += " '" + dir.Write(name + ".png", png.bytes) + "' '" +
               dir.Write(name + ".raw", b.exported.Picture.Pixels) + "' " +
               std::to_string(1 << FormatInfo(f).BitsPerPixel);
  }
  // The tool's file of a block whose random pixels fill two IDAT chunks,
  // written straight from the tile bytes.
  const Bytes image = test::RandomBytes(128 * 72 * 32, 12);
  const TilesExport big = ExportTiles(image, tfSNES, 0, std::nullopt, 128, BlockOf(tfSNES).colours);
  ASSERT_EQ(big.Error, "");
  const EncodedPicture png = EncodeTilesBlock(big.Block, PictureFormat::Png);
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(test::DecodePng(png.bytes).Chunks.size(), 5u);
  command += " '" + dir.Write("big.png", png.bytes) + "' '" + dir.Write("big.raw", big.Picture.Pixels) + "' 16";
  // The same block deflated in three parts.
  const EncodedPicture parted = WriteTilesPng(big.Block.Tiles, tfSNES, 128, 72, big.Block.Colours, 3);
  ASSERT_TRUE(parted.ok);
  command += " '" + dir.Write("parted.png", parted.bytes) + "' '" + dir.Write("parted.raw", big.Picture.Pixels) +
             "' 16";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// ImageMagick, where it is installed, reads each format's PNG as a paletted
// picture of the format's own depth, as GIMP's readers do.
TEST(WritePng, ImageMagickSeesAPaletteOfTheFormatsDepth) {
  if (std::system("identify -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  test::TempDir dir;
  for (TTileFormat f : test::AllFormats) {
    SCOPED_TRACE(FormatInfo(f).Name);
    const EncodedPicture png = EncodePicture(BlockOf(f).exported.Picture, PictureFormat::Png);
    ASSERT_TRUE(png.ok);
    const std::string path = dir.Write(std::string(FormatInfo(f).Name) + ".png", png.bytes);
    const std::string command = "identify -verbose '" + path + "' 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string said;
    char line[512];
    while (std::fgets(line, sizeof line, out)) said += line;
    ASSERT_EQ(::pclose(out), 0) << said;
    const int bits = FormatInfo(f).BitsPerPixel;
    const int depth = bits == 3 ? 4 : bits;
    EXPECT_NE(said.find("png:IHDR.bit_depth: " + std::to_string(depth) + "\n"), std::string::npos) << said;
    EXPECT_NE(said.find("png:IHDR.color_type: 3 (Indexed)"), std::string::npos) << said;
    EXPECT_NE(said.find("Type: Palette"), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace vorbelle
