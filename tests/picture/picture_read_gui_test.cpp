#include "picture/picture_read.h"

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "image/system_error.h"
#include "picture/bmp_write.h"
#include "picture/picture_test_support.h"
#include "picture/picture_write.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using Status = PictureReadResult::Status;
using test::HandMadeBmp;
using test::QtWrite;
using Bytes = std::vector<uint8_t>;
using Grid = std::vector<std::vector<uint8_t>>;  // rows top to bottom

// Four colours far apart, as a view's palette row.
const std::vector<RgbQuad> kRow = {
    {30, 20, 10, 0}, {10, 10, 200, 0}, {10, 200, 10, 0}, {250, 250, 250, 0}};

QRgb ToQRgb(const RgbQuad& c) { return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue); }

// A 16 x 8 pattern of indexes 0..3.
Grid Pattern() {
  Grid g(8, std::vector<uint8_t>(16));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) g[size_t(y)][size_t(x)] = uint8_t((x / 3 + y * 3 + x * y) % 4);
  return g;
}

QImage Indexed(const Grid& g, const QList<QRgb>& table) {
  QImage image(int(g[0].size()), int(g.size()), QImage::Format_Indexed8);
  image.setColorTable(table);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, g[size_t(y)][size_t(x)]);
  return image;
}

// A 1-bit image; converting an 8-bit one to 1 bit would dither its colours.
QImage Mono(const Grid& g, const QList<QRgb>& table) {
  QImage image(int(g[0].size()), int(g.size()), QImage::Format_Mono);
  image.setColorTable(table);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, g[size_t(y)][size_t(x)]);
  return image;
}

QList<QRgb> RowTable() {
  QList<QRgb> table;
  for (const RgbQuad& c : kRow) table << ToQRgb(c);
  return table;
}

Grid GridOf(const IndexedPicture& p) {
  Grid g(size_t(p.Height), std::vector<uint8_t>(size_t(p.Width)));
  for (int32_t y = 0; y < p.Height; ++y)
    for (int32_t x = 0; x < p.Width; ++x) g[size_t(y)][size_t(x)] = p.At(x, y);
  return g;
}

void ExpectColours(const IndexedPicture& p, const std::vector<RgbQuad>& first) {
  for (size_t i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const RgbQuad want = i < first.size() ? first[i] : RgbQuad{};
    EXPECT_EQ(p.Colours[i].rgbBlue, want.rgbBlue);
    EXPECT_EQ(p.Colours[i].rgbGreen, want.rgbGreen);
    EXPECT_EQ(p.Colours[i].rgbRed, want.rgbRed);
    EXPECT_EQ(p.Colours[i].rgbReserved, 0);
  }
}

PictureReadResult Read(const Bytes& bytes, const std::vector<RgbQuad>& palette = kRow) {
  return ReadPicture(bytes, palette);
}

// Every index and every colour, all different.
IndexedPicture AllIndexes() {
  IndexedPicture p;
  p.Width = 32;
  p.Height = 8;
  for (int i = 0; i < 256; ++i) p.Pixels.push_back(uint8_t(i * 37 + 11));
  for (size_t i = 0; i < 256; ++i) p.Colours[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0};
  return p;
}

TEST(ReadPicture, OurOwnFilesComeBackExactly) {
  const IndexedPicture original = AllIndexes();
  for (const PictureFormat format : {PictureFormat::Bmp, PictureFormat::Png}) {
    SCOPED_TRACE(format == PictureFormat::Png ? "PNG" : "BMP");
    const EncodedPicture file = EncodePicture(original, format);
    ASSERT_TRUE(file.ok) << file.error;
    const PictureReadResult r = Read(file.bytes);
    ASSERT_EQ(r.status, Status::Ok) << r.error;
    EXPECT_EQ(r.picture.Width, 32);
    EXPECT_EQ(r.picture.Height, 8);
    EXPECT_EQ(r.picture.Pixels, original.Pixels);
    ExpectColours(r.picture, std::vector<RgbQuad>(original.Colours.begin(), original.Colours.end()));
  }
}

// Bitmaps from Qt's writer: it writes an image with a colour table at 1, 4 or
// 8 bits and any other as 24 bits.
TEST(ReadPicture, QtWrittenBitmapsKeepTheirIndexes) {
  const Grid pattern = Pattern();
  QList<QRgb> full = RowTable();
  for (int i = 4; i < 256; ++i) full << qRgb(i, 255 - i, i / 2);  // more than 16: an 8-bit file

  Grid mono = pattern;
  for (auto& row : mono)
    for (auto& v : row) v = v & 1;
  const QImage monoImage = Mono(mono, {ToQRgb(kRow[0]), ToQRgb(kRow[1])});

  struct Case {
    const char* name;
    QImage image;
    int bits;  // in the file
    Grid indexes;
    std::vector<RgbQuad> colours;
  };
  std::vector<RgbQuad> fullQuads;
  for (QRgb c : full) fullQuads.push_back({uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 0});
  const Case cases[] = {
      {"1 bit", monoImage, 1, mono, {kRow[0], kRow[1]}},
      {"4 bits", Indexed(pattern, RowTable()), 4, pattern, kRow},
      {"8 bits", Indexed(pattern, full), 8, pattern, fullQuads},
      // A true-colour picture painted in the row's colours finds its indexes again.
      {"24 bits", Indexed(pattern, RowTable()).convertToFormat(QImage::Format_RGB32), 24, pattern,
       kRow},
      {"32 bits in", Indexed(pattern, RowTable()).convertToFormat(QImage::Format_ARGB32), 24,
       pattern, kRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = QtWrite(c.image, "bmp");
    ASSERT_GT(file.size(), 30u);
    ASSERT_EQ(file[28], c.bits);
    const PictureReadResult r = Read(file);
    ASSERT_EQ(r.status, Status::Ok) << r.error;
    EXPECT_EQ(GridOf(r.picture), c.indexes);
    ExpectColours(r.picture, c.colours);
  }
}

// 32 x 1 pixels of the row's colours 0, 1, 2, 3 over and over.
Bytes TrueColourData(int bytesPerPixel, bool alphaZero) {
  Bytes data;
  for (int x = 0; x < 32; ++x) {
    const RgbQuad& c = kRow[size_t(x % 4)];
    data.insert(data.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed});
    if (bytesPerPixel == 4) data.push_back(alphaZero && x % 2 ? 0 : 0xFF);
  }
  return data;
}

TEST(ReadPicture, HandMadeBitmapsOfOtherDepthsAndCompressions) {
  const std::vector<uint8_t> expectedRow = [] {
    std::vector<uint8_t> r;
    for (int x = 0; x < 32; ++x) r.push_back(uint8_t(x % 4));
    return r;
  }();
  // 32 bits, plain and with an alpha mask in a version 5 header; alpha does
  // not take part in the colour match.
  Bytes v5 = HandMadeBmp(32, 1, 32, 3, {}, TrueColourData(4, true), 124);
  test::Put32(v5, 54, 0x00FF0000);
  test::Put32(v5, 58, 0x0000FF00);
  test::Put32(v5, 62, 0x000000FF);
  test::Put32(v5, 66, 0xFF000000);
  // 16 bits, 5-5-5: each colour is one of the row's, as near as 5 bits get.
  Bytes data16;
  for (int x = 0; x < 32; ++x) {
    const RgbQuad& c = kRow[size_t(x % 4)];
    const uint32_t v = uint32_t(c.rgbRed >> 3) << 10 | uint32_t(c.rgbGreen >> 3) << 5 | uint32_t(c.rgbBlue >> 3);
    data16.insert(data16.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"32 bits", HandMadeBmp(32, 1, 32, 0, {}, TrueColourData(4, false))},
      {"32 bits, alpha", v5},
      {"24 bits", HandMadeBmp(32, 1, 24, 0, {}, TrueColourData(3, false))},
      {"16 bits", HandMadeBmp(32, 1, 16, 0, {}, data16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureReadResult r = Read(c.file);
    ASSERT_EQ(r.status, Status::Ok) << r.error;
    EXPECT_EQ(GridOf(r.picture), Grid{expectedRow});
    ExpectColours(r.picture, kRow);
  }

  // RLE4, 16 x 2: bottom row a run of alternating 1 and 2; top row an odd
  // absolute run 3..7, padded to a word, then a run of alternating 8 and 9.
  const std::vector<RgbQuad> sixteen = [] {
    std::vector<RgbQuad> t;
    for (int i = 0; i < 16; ++i) t.push_back({uint8_t(i * 16), uint8_t(i), 7, 0});
    return t;
  }();
  const Bytes rle4 = {16, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 11, 0x89, 0, 1};
  const PictureReadResult r = Read(HandMadeBmp(16, 2, 4, 2, sixteen, rle4));
  ASSERT_EQ(r.status, Status::Ok) << r.error;
  EXPECT_EQ(GridOf(r.picture), (Grid{{3, 4, 5, 6, 7, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8},
                                     {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}}));
  ExpectColours(r.picture, sixteen);
}

// An RLE stream need not set every pixel: a delta skips some, an end of the
// bitmap leaves the rest, a file may stop in the middle. Those pixels are
// colour 0, never whatever the memory under the picture held before.
TEST(ReadPicture, PixelsAnRleStreamLeavesUnsetAreColourZero) {
  const auto Row = [](int n, uint8_t v) { return std::vector<uint8_t>(size_t(n), v); };
  const std::vector<RgbQuad> grey = [] {
    std::vector<RgbQuad> t;
    for (int i = 0; i < 256; ++i) t.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    return t;
  }();
  const struct {
    const char* name;
    int bits;
    uint32_t compression;
    Bytes stream;
    Grid expected;  // 16 x 2, top row first
  } cases[] = {
      {"RLE8 cut short", 8, 1, {4, 9},
       {Row(16, 0), {9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"RLE8 with a delta and an early end", 8, 1, {2, 5, 0, 2, 3, 1, 2, 6, 0, 1},
       {{0, 0, 0, 0, 0, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"RLE4 cut short", 4, 2, {3, 0x77}, {Row(16, 0), {7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = HandMadeBmp(16, 2, c.bits, c.compression,
                                   std::vector<RgbQuad>(grey.begin(), grey.begin() + (1 << c.bits)), c.stream);
    // Freed memory of the picture's size, full of 0xAB: what an allocation of
    // that size is likely to get back next.
    { QImage(16, 2, QImage::Format_Indexed8).fill(0xAB); }
    const PictureReadResult r = Read(file);
    ASSERT_EQ(r.status, Status::Ok) << r.error;
    EXPECT_EQ(GridOf(r.picture), c.expected);
  }
  // No stream at all, where the header says the pixels start, is no picture.
  for (const uint32_t pixelsAt : {0u, 5000u}) {
    Bytes file = HandMadeBmp(16, 2, 8, 1, grey, {});
    if (pixelsAt) {
      file.insert(file.end(), {4, 9});
      test::Put32(file, 10, pixelsAt);
    }
    const PictureReadResult r = Read(file);
    EXPECT_EQ(r.status, Status::Failed) << pixelsAt;
    EXPECT_EQ(r.error, "το αρχείο τελειώνει πριν από τα pixels της εικόνας") << pixelsAt;
  }
}

// Qt's reader would make colour 0 of a two-colour bitmap the lighter one.
TEST(ReadPicture, TwoColourBitmapsKeepTheFilesOrder) {
  const RgbQuad dark{30, 20, 10, 0}, light{250, 240, 230, 0};
  const Grid pixels = {{0, 0, 0, 1, 0, 1, 1, 0}};
  // The old 12-byte header, whose colours take three bytes each.
  Bytes oldHeader = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0,  // file header
                     12, 0, 0, 0, 8, 0, 1, 0, 1, 0, 1, 0,            // 8 x 1, 1 plane, 1 bit
                     30, 20, 10, 250, 240, 230,                      // dark, light
                     0x16, 0, 0, 0};                                 // 00010110
  test::Put32(oldHeader, 2, uint32_t(oldHeader.size()));
  struct Case {
    const char* name;
    Bytes file;
    std::vector<RgbQuad> colours;
  };
  const Case cases[] = {
      {"dark first", QtWrite(Mono(pixels, {ToQRgb(dark), ToQRgb(light)}), "bmp"), {dark, light}},
      {"light first", QtWrite(Mono(pixels, {ToQRgb(light), ToQRgb(dark)}), "bmp"), {light, dark}},
      {"old header, dark first", oldHeader, {dark, light}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.file[28 - (c.file[14] == 12 ? 4 : 0)], 1);  // a 1-bit file
    const PictureReadResult r = Read(c.file);
    ASSERT_EQ(r.status, Status::Ok) << r.error;
    EXPECT_EQ(GridOf(r.picture), pixels);
    ExpectColours(r.picture, c.colours);
  }
}

// Found by fuzzing: 275 bytes of PNG whose text chunk claims 1.9 GB, which
// the reader would have allocated.
TEST(ReadPicture, APngChunkLongerThanTheFileIsRefusedUnread) {
  const Bytes file = test::ReadFileBytes(std::filesystem::path(VORBELLE_TESTS_DIR) /
                                         "picture/data/text_chunk_claims_2gb.png");
  ASSERT_EQ(file.size(), 275u);
  const PictureReadResult r = Read(file);
  EXPECT_EQ(r.status, Status::Failed);
  EXPECT_EQ(r.error, "το αρχείο τελειώνει πριν από τα pixels της εικόνας");
}

// tests/picture/data/rle8_16x9.bmp: 16 x 9 pixels, RLE8, a table of 24
// colours (entry i: blue 5i, green 255 - 8i, red 8i), made by hand with
// encoded runs, absolute runs of odd and even length, end-of-line and
// end-of-bitmap codes, and indexes beyond its table.
TEST(ReadPicture, HandMadeRle8Fixture) {
  const Bytes file = test::ReadFileBytes(std::filesystem::path(VORBELLE_TESTS_DIR) /
                                         "picture/data/rle8_16x9.bmp");
  ASSERT_EQ(file.size(), 270u);
  const PictureReadResult r = Read(file);
  ASSERT_EQ(r.status, Status::Ok) << r.error;
  Grid expected = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
      Bytes(16, 0x1F),
      {3, 3, 3, 3, 3, 1, 2, 3, 4, 5, 6, 7, 0x10, 0x10, 0x10, 0x10},
      {2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1},
      {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 1, 4, 7, 10, 13},
      Bytes(16, 0),
      {9, 8, 7, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E},
      {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
      Bytes(16, 0x11),
  };
  EXPECT_EQ(GridOf(r.picture), expected);
  std::vector<RgbQuad> table;
  for (int i = 0; i < 24; ++i) table.push_back({uint8_t(5 * i), uint8_t(255 - 8 * i), uint8_t(8 * i), 0});
  ExpectColours(r.picture, table);  // entries 24..255, which 0x1E and 0x1F name, are black
}

TEST(ReadPicture, PngsKeepTheirIndexesAndTrueColourOnesAreMatched) {
  const Grid pattern = Pattern();
  Grid mono = pattern;
  for (auto& row : mono)
    for (auto& v : row) v = v & 1;
  // Four grey levels, in another order than the palette they are matched to.
  const std::vector<RgbQuad> greys = {{85, 85, 85, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}, {170, 170, 170, 0}};
  QImage grey(16, 8, QImage::Format_Grayscale8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) grey.scanLine(y)[x] = greys[pattern[size_t(y)][size_t(x)]].rgbRed;
  QImage transparent = Indexed(pattern, RowTable()).convertToFormat(QImage::Format_ARGB32);
  for (int x = 0; x < 16; x += 2) transparent.setPixel(x, 3, transparent.pixel(x, 3) & 0x00FFFFFF);

  struct Case {
    const char* name;
    QImage image;
    Grid indexes;
    std::vector<RgbQuad> palette;  // matched to, when the PNG has no colour table
    std::vector<RgbQuad> colours;
  };
  const Case cases[] = {
      {"paletted, 4 colours", Indexed(pattern, RowTable()), pattern, {}, kRow},
      {"paletted, 1 bit",
       Mono(mono, {ToQRgb(kRow[2]), ToQRgb(kRow[1])}), mono,
       {}, {kRow[2], kRow[1]}},
      {"RGB", Indexed(pattern, RowTable()).convertToFormat(QImage::Format_RGB32), pattern, kRow, kRow},
      {"RGBA", transparent, pattern, kRow, kRow},
      {"grey", grey, pattern, greys, greys},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = QtWrite(c.image, "png");
    ASSERT_FALSE(file.empty());
    const PictureReadResult r = Read(file, c.palette.empty() ? kRow : c.palette);
    ASSERT_EQ(r.status, Status::Ok) << r.error;
    EXPECT_EQ(GridOf(r.picture), c.indexes);
    ExpectColours(r.picture, c.colours);
  }
}

TEST(ReadPicture, TrueColourTakesTheNearestColourAndTheLowestIndexOnATie) {
  // Colours near the row's, and one that is index 0's and index 2's alike.
  std::vector<RgbQuad> row = kRow;
  row[2] = row[0];
  QImage image(4, 1, QImage::Format_RGB32);
  image.setPixel(0, 0, qRgb(190, 20, 5));    // near 1
  image.setPixel(1, 0, qRgb(240, 255, 245)); // near 3
  image.setPixel(2, 0, ToQRgb(kRow[0]));     // 0 and 2: the lower wins
  image.setPixel(3, 0, qRgb(0, 0, 0));       // nearest is 0
  const PictureReadResult r = Read(QtWrite(image, "bmp"), row);
  ASSERT_EQ(r.status, Status::Ok) << r.error;
  EXPECT_EQ(GridOf(r.picture), (Grid{{1, 3, 0, 0}}));
  ExpectColours(r.picture, row);
}

TEST(ReadPicture, WithoutAPaletteQtPicksThePicturesOwnColours) {
  QImage image(4, 2, QImage::Format_RGB32);
  const QRgb a = qRgb(1, 2, 3), b = qRgb(200, 100, 50), c = qRgb(9, 250, 9);
  const QRgb pixels[2][4] = {{b, a, b, c}, {c, c, a, b}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) image.setPixel(x, y, pixels[y][x]);
  const PictureReadResult r = ReadPicture(QtWrite(image, "bmp"), {});
  ASSERT_EQ(r.status, Status::Ok) << r.error;
  // In the order they first appear, each index showing its own colour.
  EXPECT_EQ(GridOf(r.picture), (Grid{{0, 1, 0, 2}, {2, 2, 1, 0}}));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const RgbQuad& shown = r.picture.Colours[r.picture.At(x, y)];
      EXPECT_EQ(qRgb(shown.rgbRed, shown.rgbGreen, shown.rgbBlue), pixels[y][x]) << x << ", " << y;
    }
}

TEST(ReadPicture, AnEmptyFileOrAHeaderWithoutPixelsIsAnEmptyPicture) {
  const Bytes bmp = WriteBmp8(AllIndexes());
  Bytes noWidth = bmp, noHeight = bmp;
  test::Put32(noWidth, 18, 0);
  test::Put32(noHeight, 22, 0);
  // The old 12-byte header, with 16-bit sizes: 0 x 4 pixels of 8 bits.
  Bytes coreNoWidth = {'B', 'M', 42, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0,
                       12, 0, 0, 0, 0, 0, 4, 0, 1, 0, 8, 0};
  coreNoWidth.resize(42, 0);
  const EncodedPicture png = EncodePicture(AllIndexes(), PictureFormat::Png);
  ASSERT_TRUE(png.ok);
  Bytes pngNoHeight = png.bytes;
  test::Put32(pngNoHeight, 20, 0);
  for (const auto& [name, file] : {std::pair<const char*, Bytes>{"no bytes", {}},
                                   {"BMP of no width", noWidth},
                                   {"BMP of no height", noHeight},
                                   {"old header, no width", coreNoWidth},
                                   {"PNG of no height", pngNoHeight}}) {
    SCOPED_TRACE(name);
    const PictureReadResult r = Read(file);
    EXPECT_EQ(r.status, Status::Empty);
    EXPECT_EQ(r.picture.Width, 0);
    EXPECT_TRUE(r.picture.Pixels.empty());
  }
}

TEST(ReadPicture, WhatIsNotABmpOrPngFailsWithAReasonInGreek) {
  Bytes truncated = WriteBmp8(AllIndexes());
  truncated.resize(30);
  Bytes badDepth = WriteBmp8(AllIndexes());
  test::Put16(badDepth, 28, 7);
  struct Case {
    const char* name;
    Bytes file;
    std::string reason;  // "" for any reason Qt gives
  };
  const Case cases[] = {
      {"text", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}, "άγνωστη μορφή εικόνας"},
      {"PPM", QtWrite(QImage(8, 8, QImage::Format_RGB32), "ppm"), "άγνωστη μορφή εικόνας"},
      {"XPM", QtWrite(QImage(8, 8, QImage::Format_RGB32), "xpm"), "άγνωστη μορφή εικόνας"},
      {"BMP cut short in its header", truncated, ""},
      {"BMP of 7 bits per pixel", badDepth, "τα δεδομένα της εικόνας είναι άκυρα"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    const PictureReadResult r = Read(c.file);
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_FALSE(r.error.empty());
    if (!c.reason.empty()) {
      EXPECT_EQ(r.error, c.reason);
    }
    EXPECT_TRUE(r.picture.Pixels.empty());
  }
}

TEST(ReadPicture, AnUncompressedBitmapCutShortInItsPixelsFails) {
  // Qt's reader would give these back with their last rows (the top ones) made up.
  const Bytes whole = WriteBmp8(AllIndexes());  // 32 x 8, 8 bits
  Grid twoColours = Pattern();
  for (auto& row : twoColours)
    for (uint8_t& i : row) i &= 1;
  const Bytes mono = QtWrite(Mono(twoColours, {ToQRgb(kRow[0]), ToQRgb(kRow[1])}), "bmp");
  const Bytes oldHeader = [] {
    // 16 x 2, 8 bits, with the 12-byte header and 3-byte colour entries.
    Bytes b(14 + 12 + 3 * 256, 0);
    b[0] = 'B';
    b[1] = 'M';
    test::Put32(b, 10, uint32_t(b.size()));
    test::Put32(b, 14, 12);
    test::Put16(b, 18, 16);
    test::Put16(b, 20, 2);
    test::Put16(b, 22, 1);
    test::Put16(b, 24, 8);
    b.insert(b.end(), 32, 1);
    return b;
  }();
  Bytes topDown = HandMadeBmp(32, 2, 24, 0, {}, Bytes(2 * 96, 9));
  test::Put32(topDown, 22, uint32_t(-2));
  for (const auto& [name, file] : {std::pair<const char*, Bytes>{"8 bits", whole},
                                   {"1 bit", mono},
                                   {"old header", oldHeader},
                                   {"24 bits, top-down", topDown}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Read(file).status, Status::Ok) << Read(file).error;
    for (size_t cut : {size_t(1), size_t(4), file.size() - BmpPixelOffset / 2}) {
      if (cut >= file.size()) continue;
      const PictureReadResult r = Read(Bytes(file.begin(), file.end() - ptrdiff_t(cut)));
      EXPECT_EQ(r.status, Status::Failed) << cut;
      EXPECT_EQ(r.error, "το αρχείο τελειώνει πριν από τα pixels της εικόνας") << cut;
    }
  }
  // Found by fuzzing: 28 bytes whose header size is 0, which Qt reads with the
  // old header's 16-bit sizes as a 155 x 31016 bitmap of one bit a pixel.
  const Bytes sizeZero = {'B', 'M', 0, 0, 0xDF, 0, 0x45, 1, 0, 0, 0, 0, 0,    0,
                          0,   0,   0, 0, 0x9B, 0, 0x28, 0x79, 1, 0, 1, 0, 0xFF, 0};
  EXPECT_EQ(Read(sizeZero).status, Status::Failed);
  EXPECT_EQ(Read(sizeZero).error, "το αρχείο τελειώνει πριν από τα pixels της εικόνας");
  // Bytes after the last row are no harm.
  Bytes longer = whole;
  longer.insert(longer.end(), 7, 0);
  EXPECT_EQ(Read(longer).status, Status::Ok);
}

TEST(ReadPictureFile, ReadsTheFileOrSaysWhyNot) {
  test::TempDir dir;
  const std::string path = dir.Write("tiles.bmp", WriteBmp8(AllIndexes()));
  const PictureReadResult r = ReadPictureFile(path, kRow);
  ASSERT_EQ(r.status, Status::Ok) << r.error;
  EXPECT_EQ(r.picture.Pixels, AllIndexes().Pixels);

  std::filesystem::create_directory(dir.Path() / "folder.bmp");
  for (const auto& [name, error] : {std::pair{"missing.bmp", ENOENT}, {"folder.bmp", EISDIR}}) {
    SCOPED_TRACE(name);
    const PictureReadResult failed = ReadPictureFile((dir.Path() / name).string(), kRow);
    EXPECT_EQ(failed.status, Status::Failed);
    EXPECT_EQ(failed.error, SystemErrorText(error));
  }
  EXPECT_EQ(ReadPictureFile(dir.Write("empty.png", {}), kRow).status, Status::Empty);
}

}  // namespace
}  // namespace vorbelle
