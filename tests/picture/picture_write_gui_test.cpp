/*
 * Encodes small made-up pictures and random tile bytes, then judges the resulting files from
 * outside the encoder. One test walks the raw PNG chunks; the PNG tests then load the bytes into a
 * QImage and compare size, colours or pixel indexes with the input. For files made straight from
 * tiles there is no picture to compare with, so the same tiles are decoded by DecodeTiles and the
 * two results are counted against each other. The last test checks only that EncodePicture gives
 * the same bytes as the writer of the chosen format, and that it refuses an empty picture.
 */
#include "picture/picture_write.h"
#include "picture/png_write.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <cstring>
#include <array>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "codec/codec_test_support.h"
#include "picture/bmp_write.h"
#include "picture/tiles_png.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

// Gives the same picture for the same size on every call, so a test can encode it twice and
// compare bytes.
IndexedPicture Sample(int32_t width, int32_t height) {
  IndexedPicture p;
  p.Width = width;
  p.Height = height;
  // The cast wraps the index at 256: pixel 36 gets 255 and pixel 37 gets 262 - 256 = 6. Since 7 is
  // odd, 256 pixels in a row take each index once, so the 384 pixels of a 24 x 16 sample reach the
  // whole table.
  for (int32_t i = 0; i < width * height; ++i) p.Pixels.push_back(uint8_t(i * 7 + 3));
  for (size_t i = 0; i < 16; ++i) p.Colours[i] = {uint8_t(i * 9), uint8_t(i * 5), uint8_t(200 - i), 0};
  return p;  // entries 16..255 black, as an exported block has them
}

// PNG stores its numbers with the highest byte first. Each byte is widened before its shift,
// because a byte of 128 or more promoted to int would run into the sign bit at 24. The caller must
// make sure that four bytes are there.
uint32_t Big32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Chunk type -> (data length, offset of the data), for the chunks that occur once.
std::map<std::string, std::pair<uint32_t, size_t>> Chunks(const std::vector<uint8_t>& png) {
  std::map<std::string, std::pair<uint32_t, size_t>> chunks;
  // Starts after the 8-byte signature and goes on only while a length and a type can still be
  // read. The data itself is not checked against the end of the file.
  for (size_t at = 8; at + 8 <= png.size();) {
    const uint32_t length = Big32(png, at);
    chunks[std::string(reinterpret_cast<const char*>(&png[at + 4]), 4)] = {length, at + 8};
    // A chunk is its data plus 12 bytes: length, type and checksum, 4 each. IHDR at 8 with 13
    // bytes of data has that data at 16, and the next chunk at 8 + 12 + 13 = 33.
    at += 12 + length;
  }
  return chunks;
}

TEST(WritePng, AnEightBitPalettedPngOfAllTheColours) {
  const IndexedPicture picture = Sample(24, 16);
  const EncodedPicture png = WritePng(picture);
  ASSERT_TRUE(png.ok) << png.error;
  // The signature and the whole IHDR chunk take 33 bytes, so past this check the signature and the
  // header fields can be read without running off the end.
  ASSERT_GT(png.bytes.size(), 33u);
  EXPECT_EQ(std::memcmp(png.bytes.data(), "\x89PNG\r\n\x1A\n", 8), 0);
  const auto chunks = Chunks(png.bytes);
  ASSERT_TRUE(chunks.count("IHDR"));
  const size_t ihdr = chunks.at("IHDR").second;
  EXPECT_EQ(Big32(png.bytes, ihdr), 24u);
  EXPECT_EQ(Big32(png.bytes, ihdr + 4), 16u);
  EXPECT_EQ(png.bytes[ihdr + 8], 8);  // bits per index
  EXPECT_EQ(png.bytes[ihdr + 9], 3);  // colour type: paletted
  ASSERT_TRUE(chunks.count("PLTE"));
  // 256 entries of three bytes: the black ones at the end of the table are written too, not
  // trimmed.
  EXPECT_EQ(chunks.at("PLTE").first, 768u);
  EXPECT_FALSE(chunks.count("tRNS"));  // every colour opaque
  const size_t plte = chunks.at("PLTE").second;
  for (size_t i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(png.bytes[plte + 3 * i], picture.Colours[i].rgbRed);
    EXPECT_EQ(png.bytes[plte + 3 * i + 1], picture.Colours[i].rgbGreen);
    EXPECT_EQ(png.bytes[plte + 3 * i + 2], picture.Colours[i].rgbBlue);
  }

  // Another reader sees the same indexes.
  QImage back;
  ASSERT_TRUE(back.loadFromData(QByteArray(reinterpret_cast<const char*>(png.bytes.data()),
                                           qsizetype(png.bytes.size())),
                                "PNG"));
  // pixelIndex means something only for an image with a colour table, so the format is settled
  // before the pixels are compared.
  ASSERT_EQ(back.format(), QImage::Format_Indexed8);
  EXPECT_EQ(back.colorCount(), 256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(back.pixelIndex(x, y), picture.At(x, y)) << x << ", " << y;
}

// libpng takes at most a million pixels a side, and Qt's writer then gives
// only "Unknown error": the refusal comes first and says why.
TEST(WritePng, AMillionPixelsASideAndNoMore) {
  const std::string tooLarge = "μια εικόνα PNG έχει έως 1.000.000 pixels σε πλάτος και σε ύψος";
  const struct {
    int32_t width, height;
    bool ok;
  } cases[] = {{LargestPngSide, 1, true},
               {1, LargestPngSide, true},
               {LargestPngSide + 1, 1, false},
               {1, LargestPngSide + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    IndexedPicture picture;
    picture.Width = c.width;
    picture.Height = c.height;
    // The sides are multiplied as size_t. Each picture is one pixel thick, which reaches the limit
    // on one side with only about a million pixels.
    picture.Pixels.assign(size_t(c.width) * size_t(c.height), 3);
    const EncodedPicture png = WritePng(picture);
    EXPECT_EQ(png.ok, c.ok) << png.error;
    if (c.ok) {
      QImage back;
      ASSERT_TRUE(back.loadFromData(QByteArray(reinterpret_cast<const char*>(png.bytes.data()),
                                               qsizetype(png.bytes.size())),
                                    "PNG"));
      EXPECT_EQ(back.size(), QSize(c.width, c.height));
      // The last pixel shows that the long side was decoded to its very end, not just announced in
      // the header.
      EXPECT_EQ(back.pixelIndex(c.width - 1, c.height - 1), 3);
    } else {
      EXPECT_TRUE(png.bytes.empty());
      EXPECT_EQ(png.error, tooLarge);
    }
  }
}

// Qt's own reader takes a PNG of every depth the tile formats have, with
// their indexes and only their 2^bpp colours.
TEST(WritePng, QtReadsEveryDepthWithItsIndexesAndColours) {
  // PNG has no depth of 3 bits, so that case must be stored deeper; its table must still come back
  // with 8 colours, not 16 or 256.
  for (int bits : {1, 2, 3, 4, 8}) {
    SCOPED_TRACE(bits);
    IndexedPicture picture = Sample(24, 16);
    picture.BitsPerPixel = bits;
    // Sample gives indexes up to 255, which a smaller table does not have. At 3 bits 255 becomes
    // 7; at 8 bits nothing changes.
    for (uint8_t& index : picture.Pixels) index = uint8_t(index % (1 << bits));
    const EncodedPicture png = WritePng(picture);
    ASSERT_TRUE(png.ok) << png.error;
    QImage back;
    ASSERT_TRUE(back.loadFromData(QByteArray(reinterpret_cast<const char*>(png.bytes.data()),
                                             qsizetype(png.bytes.size())),
                                  "PNG"));
    EXPECT_EQ(back.format(), bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    ASSERT_EQ(back.colorCount(), 1 << bits);
    for (int i = 0; i < 1 << bits; ++i)
      EXPECT_EQ(back.color(i), qRgb(picture.Colours[size_t(i)].rgbRed, picture.Colours[size_t(i)].rgbGreen,
                                    picture.Colours[size_t(i)].rgbBlue))
          << i;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_EQ(back.pixelIndex(x, y), picture.At(x, y)) << x << ", " << y;
  }
}

// How many of the picture's pixels have another index than the block of
// `rows` rows of `columns` tiles decoded.
int IndexesDiffering(const QImage& picture, std::span<const uint8_t> tiles, TTileFormat f, int32_t columns,
                     int32_t rows) {
  // The page holds one byte per pixel, in rows of PixelWidth(). The loops run over the picture's
  // size, so callers first assert that it is 8 * columns by 8 * rows; a larger picture would read
  // past the page.
  TTileBitmap page = test::MakeTileBitmap(columns, rows, f);
  page.DecodeCols = columns;
  page.DecodeRows = rows;
  DecodeTiles(tiles.data(), page);
  int differ = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      differ += picture.pixelIndex(x, y) != page.Bits[size_t(y) * size_t(page.PixelWidth()) + size_t(x)];
  return differ;
}

// Qt's reader takes the tool's files, made straight from the tile bytes, of
// every format: a block of one tile and one whose random pixels fill two
// IDAT chunks.
TEST(WriteTilesPng, QtReadsEveryFormatWithItsIndexesAndColours) {
  // Room for the larger block at 32 bytes a tile. The spans below are cut from this one buffer, so
  // a format with bigger tiles needs a bigger buffer.
  const std::vector<uint8_t> image = test::RandomBytes(128 * 72 * 32, 3);
  std::array<RgbQuad, 256> colours{};
  for (size_t i = 0; i < 256; ++i) colours[i] = {uint8_t(i * 9), uint8_t(i * 5), uint8_t(200 - i), 0};
  for (TTileFormat f : test::AllFormats) {
    for (const auto& [columns, rows] : {std::pair{1, 1}, {128, 72}}) {
      SCOPED_TRACE(testing::Message() << FormatInfo(f).Name << " " << columns << " x " << rows);
      const size_t bytes = size_t(columns) * size_t(rows) * size_t(FormatInfo(f).BytesPerTile);
      const std::span<const uint8_t> tiles(image.data(), bytes);
      const EncodedPicture png = WriteTilesPng(tiles, f, columns, rows, colours);
      ASSERT_TRUE(png.ok) << png.error;
      QImage back;
      ASSERT_TRUE(back.loadFromData(QByteArray(reinterpret_cast<const char*>(png.bytes.data()),
                                               qsizetype(png.bytes.size())),
                                    "PNG"));
      const int bpp = FormatInfo(f).BitsPerPixel;
      // Tiles are 8 x 8 pixels, so 128 x 72 of them make 1024 x 576. IndexesDiffering relies on
      // this size.
      ASSERT_EQ(back.size(), QSize(8 * columns, 8 * rows));
      ASSERT_EQ(back.colorCount(), 1 << bpp);
      for (int i = 0; i < 1 << bpp; ++i)
        EXPECT_EQ(back.color(i), qRgb(colours[size_t(i)].rgbRed, colours[size_t(i)].rgbGreen,
                                      colours[size_t(i)].rgbBlue))
            << i;
      EXPECT_EQ(IndexesDiffering(back, tiles, f, columns, rows), 0);
    }
  }
}

// Qt's reader takes files deflated in parts too, whichever way the parts
// fall on the tile rows (at their edges, mid-way through a tile, one a part).
TEST(WriteTilesPng, QtReadsAFileDeflatedInParts) {
  const std::vector<uint8_t> image = test::RandomBytes(16 * 9 * 32, 4);
  std::array<RgbQuad, 256> colours{};
  for (size_t i = 0; i < 256; ++i) colours[i] = {uint8_t(i * 3), uint8_t(i * 11), uint8_t(90 + i), 0};
  for (TTileFormat f : {tf1bpp, tfNES, tfSNES}) {
    // The nine tile rows are 72 pixel rows. 3 and 9 divide them evenly, into 24 and 8 rows; 5 does
    // not.
    for (int32_t parts : {3, 5, 9}) {
      SCOPED_TRACE(testing::Message() << FormatInfo(f).Name << " in " << parts << " parts");
      const std::span<const uint8_t> tiles(image.data(), size_t(16 * 9 * FormatInfo(f).BytesPerTile));
      const EncodedPicture png = WriteTilesPng(tiles, f, 16, 9, colours, parts);
      ASSERT_TRUE(png.ok) << png.error;
      QImage back;
      ASSERT_TRUE(back.loadFromData(QByteArray(reinterpret_cast<const char*>(png.bytes.data()),
                                               qsizetype(png.bytes.size())),
                                    "PNG"));
      ASSERT_EQ(back.size(), QSize(128, 72));
      EXPECT_EQ(IndexesDiffering(back, tiles, f, 16, 9), 0);
    }
  }
}

TEST(EncodePicture, TheFormatPicksTheWriter) {
  const IndexedPicture picture = Sample(16, 8);
  const EncodedPicture bmp = EncodePicture(picture, PictureFormat::Bmp);
  ASSERT_TRUE(bmp.ok);
  // Comparing whole files works only as long as a writer gives the same bytes each time for the
  // same picture.
  EXPECT_EQ(bmp.bytes, WriteBmp8(picture));
  const EncodedPicture png = EncodePicture(picture, PictureFormat::Png);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.bytes, WritePng(picture).bytes);

  // A picture without pixels is refused in both formats, with a message and no partly written
  // bytes.
  for (const PictureFormat format : {PictureFormat::Bmp, PictureFormat::Png}) {
    const EncodedPicture none = EncodePicture(IndexedPicture{}, format);
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.bytes.empty());
    EXPECT_FALSE(none.error.empty());
  }
}

}  // namespace
}  // namespace vorbelle
