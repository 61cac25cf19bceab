/*
 * Pins the colour tables and the conversions between plain channels, NES indexes and 15-bit words.
 * Single values are listed as case tables, while small domains such as the 64 NES indexes and the
 * 65536 byte pairs are walked in full. The round-trip checks build on the single-value ones:
 * decoding and encoding are first fixed separately, then run against each other in both
 * directions. Failures print colours through the PrintTo overloads, which gtest finds by argument
 * lookup.
 */
#include "palette/colour.h"

#include <gtest/gtest.h>

#include "palette/colour_printers.h"

namespace vorbelle {
namespace {

TEST(PaletteEntrySize, BytesPerFileEntryOfEachEncoding) {
  struct Case { uint8_t format; int32_t size; };
  // Format bytes outside the three named encodings, here 3 and 0xFF, fall back to the 3 bytes of
  // an RGB entry.
  for (const Case c : {Case{pfRGB, 3}, {pfNES, 1}, {pfBGR15, 2}, {3, 3}, {0xFF, 3}}) {
    EXPECT_EQ(PaletteEntrySize(static_cast<TPaletteFormat>(c.format)), c.size) << int{c.format};
  }
}

TEST(NESMasterPalette, SpotChecksAcrossAllFourColumns) {
  struct Case { uint8_t index; Rgb colour; };
  const Case cases[] = {
      {0x00, {117, 117, 117}}, {0x01, {39, 27, 143}},  {0x0C, {27, 63, 95}},   {0x0D, {0, 0, 0}},
      {0x10, {188, 188, 188}}, {0x12, {35, 59, 239}},  {0x17, {203, 79, 15}},  {0x1B, {0, 147, 59}},
      {0x20, {255, 255, 255}}, {0x23, {167, 139, 253}}, {0x2B, {88, 248, 152}}, {0x2C, {0, 235, 219}},
      {0x30, {255, 255, 255}}, {0x31, {171, 231, 255}}, {0x3C, {159, 255, 243}}, {0x3F, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The table is read raw, with red, green and blue in bytes 0 to 2, so this check does not
    // depend on NESColour.
    const auto& e = NESMasterPalette[c.index];
    EXPECT_EQ((Rgb{e[0], e[1], e[2]}), c.colour) << "index " << int{c.index};
  }
}

TEST(NESMasterPalette, FourthByteIsAlwaysZeroAndTheLastThreeOfEachColumnAreBlack) {
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(NESMasterPalette[i][3], 0) << i;
    // The low four bits are the place within a block of 16, so this selects 0x0D to 0x0F, 0x1D to
    // 0x1F and so on.
    if ((i & 0x0F) >= 0x0D) {
      EXPECT_EQ(NESColour(static_cast<uint8_t>(i)), (Rgb{0, 0, 0})) << i;
    }
  }
}

TEST(DefaultPalette, FixedEntries) {
  struct Case { int entry; Bgr colour; };
  const Case cases[] = {
      {0, {0, 0, 0}},      {1, {99, 207, 99}},    {2, {255, 51, 57}},    {3, {255, 255, 220}},
      {4, {134, 0, 51}},   {5, {0, 115, 191}},    {6, {255, 207, 0}},    {7, {180, 235, 239}},
      {8, {0, 0, 147}},    {9, {0, 255, 81}},     {10, {0, 172, 255}},   {11, {164, 17, 188}},
      {12, {0, 0, 0}},     {13, {242, 140, 89}},  {14, {159, 0, 182}},   {15, {0, 220, 131}},
      {17, {255, 255, 255}}, {255, {85, 48, 128}},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultPalette[c.entry], c.colour) << "entry " << c.entry;
  // Bytes 3i..3i+2 are blue, green, red: the palette is copied byte for byte into a view.
  const auto* bytes = reinterpret_cast<const uint8_t*>(DefaultPalette.data());
  // Entry 255 starts at byte 765. A struct with padding or another field order would put other
  // values at 765 and 767.
  EXPECT_EQ(bytes[3 * 255 + 0], 85);
  EXPECT_EQ(bytes[3 * 255 + 2], 128);
}

// Masking with 0x3F folds high indexes back into the table: 0x41 becomes 0x01, 0xE0 becomes 0x20
// and 0x7C becomes 0x3C.
TEST(NESColour, UsesTheLowSixBitsOfTheIndex) {
  struct Case { uint8_t index; Rgb colour; };
  const Case cases[] = {
      {0x01, {39, 27, 143}}, {0x41, {39, 27, 143}}, {0x81, {39, 27, 143}},
      {0x40, {117, 117, 117}}, {0xE0, {255, 255, 255}}, {0xFF, {0, 0, 0}}, {0x7C, {159, 255, 243}},
  };
  for (const Case& c : cases) EXPECT_EQ(NESColour(c.index), c.colour) << "index " << int{c.index};
}

TEST(NearestNESColour, KnownColours) {
  struct Case { Rgb in; uint8_t index; };
  const Case cases[] = {
      {{255, 255, 255}, 0x20},  // white is at 0x20 and 0x30: the lower wins
      {{0, 0, 0}, 0x0D},        // black is at 0x0D first
      {{117, 117, 117}, 0x00},
      {{250, 250, 250}, 0x20},
      {{10, 10, 10}, 0x0D},
      {{128, 128, 128}, 0x00},
      {{200, 0, 0}, 0x06},
      {{0, 0, 255}, 0x02},
      {{100, 200, 50}, 0x2A},   // 21 + 23 + 25 = 69 beats 0x29 at 31 + 11 + 31 = 73
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestNESColour(c.in.Red, c.in.Green, c.in.Blue), c.index)
        << testing::PrintToString(c.in);
  }
}

// The colours are compared, not the indexes, because the table holds duplicates: 0x30 is white and
// comes back as 0x20. The inner loop then shows that no index below the found one has the same
// colour.
TEST(NearestNESColour, EveryMasterColourFindsTheFirstIndexOfThatColour) {
  for (int j = 0; j < 64; ++j) {
    const Rgb c = NESColour(static_cast<uint8_t>(j));
    const uint8_t found = NearestNESColour(c.Red, c.Green, c.Blue);
    EXPECT_EQ(NESColour(found), c) << j;
    for (int k = 0; k < found; ++k) EXPECT_NE(NESColour(static_cast<uint8_t>(k)), c) << j << " vs " << k;
  }
}

// The word is hi << 8 | lo, with red in bits 0 to 4, green in 5 to 9 and blue in 10 to 14. Each
// field is shifted up by three, so full scale is 31 * 8 = 248 and not 255. For 0x21, 0x04 the word
// is 0x0421, one in each field, which gives 8, 8, 8.
TEST(DecodeBGR15, ChannelFieldsWithoutBitReplication) {
  struct Case { uint8_t lo, hi; Rgb colour; };
  const Case cases[] = {
      {0xFF, 0x7F, {248, 248, 248}},
      {0xFF, 0xFF, {248, 248, 248}},  // bit 15 is ignored
      {0x00, 0x80, {0, 0, 0}},
      {0x00, 0x00, {0, 0, 0}},
      {0x1F, 0x00, {248, 0, 0}},
      {0xE0, 0x03, {0, 248, 0}},
      {0x00, 0x7C, {0, 0, 248}},
      {0x20, 0x00, {0, 8, 0}},        // lowest green bit sits in lo
      {0x00, 0x01, {0, 64, 0}},       // green bit 3 sits in hi
      {0x21, 0x04, {8, 8, 8}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeBGR15(c.lo, c.hi), c.colour) << std::hex << int{c.lo} << " " << int{c.hi};
  }
}

TEST(EncodeBGR15, TruncatesEachChannelToFiveBits) {
  struct Case { Rgb in; uint8_t lo, hi; };
  const Case cases[] = {
      {{255, 255, 255}, 0xFF, 0x7F},
      {{7, 7, 7}, 0x00, 0x00},        // values below 8 vanish
      {{248, 0, 0}, 0x1F, 0x00},
      {{0, 248, 0}, 0xE0, 0x03},
      {{0, 0, 248}, 0x00, 0x7C},
      {{8, 8, 8}, 0x21, 0x04},
      {{0, 64, 0}, 0x00, 0x01},
      {{15, 0, 0}, 0x01, 0x00},
  };
  for (const Case& c : cases) {
    const auto bytes = EncodeBGR15(c.in.Red, c.in.Green, c.in.Blue);
    EXPECT_EQ(bytes[0], c.lo) << testing::PrintToString(c.in);
    EXPECT_EQ(bytes[1], c.hi) << testing::PrintToString(c.in);
  }
}

TEST(BGR15, EncodingADecodedColourGivesBackItsBytesWithBit15Cleared) {
  for (int lo = 0; lo < 256; ++lo) {
    for (int hi = 0; hi < 256; ++hi) {
      const Rgb c = DecodeBGR15(static_cast<uint8_t>(lo), static_cast<uint8_t>(hi));
      const auto bytes = EncodeBGR15(c.Red, c.Green, c.Blue);
      // ASSERT ends the test at the first mismatch, which keeps a broken conversion from printing
      // thousands of failures.
      ASSERT_EQ(bytes[0], lo) << lo << " " << hi;
      ASSERT_EQ(bytes[1], hi & 0x7F) << lo << " " << hi;
    }
  }
}

TEST(BGR15, DecodingAnEncodedColourClearsTheLowThreeBitsOfEachChannel) {
  for (int v = 0; v < 256; ++v) {
    // The three channels change at different rates, so swapped fields show up. The cast wraps blue
    // modulo 256: at v = 7 it is 259 - 256 = 3.
    const auto r = static_cast<uint8_t>(v), g = static_cast<uint8_t>(255 - v),
               b = static_cast<uint8_t>(v * 37);
    const auto bytes = EncodeBGR15(r, g, b);
    const Rgb expected{static_cast<uint8_t>(r & 0xF8), static_cast<uint8_t>(g & 0xF8),
                       static_cast<uint8_t>(b & 0xF8)};
    EXPECT_EQ(DecodeBGR15(bytes[0], bytes[1]), expected) << v;
  }
}

// The expected row is row * 2^oldBpp / 2^newBpp, rounded down. Row 5 at 3 bits starts at entry 40,
// and 40 / 16 gives row 2 at 4 bits, so the new row may start before the old first entry but still
// contains it.
TEST(RescalePaletteRow, KeepsTheFirstColourOfTheRow) {
  struct Case { int32_t row, oldBpp, newBpp, expected; };
  const Case cases[] = {
      {3, 4, 2, 12},   // first entry 48 stays 48
      {5, 2, 4, 1},    // first entry 20 becomes 16: 1.25 truncated
      {15, 4, 1, 120}, // first entry 240
      {120, 1, 4, 15},
      {7, 2, 2, 7},    // same depth: unchanged
      {5, 3, 4, 2},    // 2.5 truncated
      {7, 1, 4, 0},    // 0.875 truncated
      {0, 4, 1, 0},
      {1, 1, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RescalePaletteRow(c.row, c.oldBpp, c.newBpp), c.expected)
        << c.row << " at " << c.oldBpp << " -> " << c.newBpp;
  }
}

}  // namespace
}  // namespace vorbelle
