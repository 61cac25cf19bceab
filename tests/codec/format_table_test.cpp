/*
 * Pins the table of tile formats and the small lookups built around it: the lowest scroll
 * position, the format first chosen for a file extension, and the order in which formats are
 * stepped through. The expected values are written out in full instead of being derived from the
 * table, so a changed number, caption or size fails here. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/tile_format.h"

namespace vorbelle {
namespace {

struct FormatRow {
  TTileFormat format;
  int number;  // the Format menu item's Tag
  std::string name, menuItem, caption, status;
  int bpp, bytesPerTile, scrollMinimum;
};

TEST(TileFormatTable, EveryFormatHasItsNumberNamesDepthAndHeader) {
  const std::vector<FormatRow> expected = {
      {tf1bpp, 0, "tf1bpp", "N1BPP1", "&1BPP", "Μονόχρωμο [1BPP] ", 1, 8, 0},
      {tfNES, 1, "tfNES", "NES1", "&NES", "NES [2BPP]", 2, 16, 0},
      {tfGameBoy, 2, "tfGameBoy", "GameBoy1", "&Gameboy ", "Game Boy [2BPP]", 2, 16, 336},
      {tfVirtualBoy, 3, "tfVirtualBoy", "VirtualBoy1", "&Virtual Boy", "Virtual Boy [2BPP]", 2, 16,
       0},
      {tfNGPC, 4, "tfNGPC", "NGPC1", "NG&PC", "NGPC [2BPP]", 2, 16, 0},
      {tfSNES3bpp, 5, "tfSNES3bpp", "SNES3BPP1", "SNES &3BPP", "SNES [3BPP]", 3, 24, 512},
      {tfSNES, 6, "tfSNES", "SNES1", "&SNES", "SNES [4BPP]", 4, 32, 512},
      {tfSMS, 7, "tfSMS", "SMS1", "S&ega Master System", "SMS [4BPP]", 4, 32, 0},
      {tfGenesis, 8, "tfGenesis", "Genesis1", "&Genesis", "Genesis [4BPP]", 4, 32, 512},
      {tfGBA, 9, "tfGBA", "GBA1", "Gameboy &Advance", "GBA [4BPP]", 4, 32, 192},
  };
  // A format added to the table needs a row here as well. The test stops at a mismatch, since the
  // loop would otherwise leave a format unchecked.
  ASSERT_EQ(int(expected.size()), TileFormatCount);
  // Zeros do not match the iNES signature, so tfNES gives 0 here, while formats with a fixed
  // minimum keep it whatever the image holds, such as 336 for tfGameBoy.
  const std::vector<uint8_t> noHeader(64, 0);
  for (const FormatRow& row : expected) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(int(row.format), row.number);
    const TileFormatInfo& info = FormatInfo(row.format);
    EXPECT_EQ(std::string(info.Name), row.name);
    EXPECT_EQ(std::string(info.MenuItem), row.menuItem);
    EXPECT_EQ(std::string(info.MenuCaption), row.caption);
    EXPECT_EQ(std::string(info.StatusName), row.status);
    EXPECT_EQ(info.BitsPerPixel, row.bpp);
    EXPECT_EQ(info.BytesPerTile, row.bytesPerTile);
    EXPECT_EQ(ScrollMinimum(row.format, noHeader), row.scrollMinimum);
  }
}

TEST(ScrollMinimum, NesMinimumComesFromTheInesHeader) {
  struct Case {
    const char* what;
    TTileFormat format;
    std::vector<uint8_t> image;
    int32_t minimum;
  };
  // With the signature 4E 45 53 1A in place, the minimum is 16 + 8192 * byte 5: one bank gives
  // 8208, and none leaves the 16 bytes of the header. Byte 5 is the last one needed, so six bytes
  // are enough and five give 0. At 255 banks the result is 2088976, which no longer fits in 16
  // bits.
  const std::vector<Case> cases = {
      {"one CHR bank", tfNES, {0x4E, 0x45, 0x53, 0x1A, 0x02, 0x01, 0x00, 0x00}, 8208},
      {"exactly six bytes", tfNES, {0x4E, 0x45, 0x53, 0x1A, 0x00, 0x01}, 8208},
      {"no CHR banks", tfNES, {0x4E, 0x45, 0x53, 0x1A, 0x01, 0x00}, 16},
      {"255 CHR banks", tfNES, {0x4E, 0x45, 0x53, 0x1A, 0x00, 0xFF}, 16 + 8192 * 255},
      {"another first byte", tfNES, {0x4D, 0x45, 0x53, 0x1A, 0x00, 0x01}, 0},
      {"another fourth byte", tfNES, {0x4E, 0x45, 0x53, 0x1B, 0x00, 0x01}, 0},
      {"shorter than six bytes", tfNES, {0x4E, 0x45, 0x53, 0x1A, 0x00}, 0},
      {"empty image", tfNES, {}, 0},
      {"header ignored by Game Boy", tfGameBoy, {0x4E, 0x45, 0x53, 0x1A, 0x00, 0x01}, 336},
      {"header ignored by 1bpp", tf1bpp, {0x4E, 0x45, 0x53, 0x1A, 0x00, 0x01}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScrollMinimum(c.format, c.image), c.minimum);
  }
}

TEST(InitialFormat, ExtensionPicksTheFirstFormat) {
  // Extensions are given in upper case with their dot. One that is not known, or an empty one,
  // falls back to tf1bpp, so a file of any name still gets a format.
  const std::vector<std::pair<const char*, TTileFormat>> cases = {
      {".NES", tfNES},    {".SMC", tfSNES},      {".GB", tfGameBoy}, {".GBC", tfGameBoy},
      {".VB", tfVirtualBoy}, {".NGP", tfNGPC},   {".SMS", tfSMS},    {".SMD", tfGenesis},
      {".GBA", tfGBA},    {".BIN", tf1bpp},      {"", tf1bpp},       {".PCE", tf1bpp},
      {".ADF", tf1bpp},   {".XDF", tf1bpp},
      // Names that later dumping tools gave the same consoles' images.
      {".SFC", tfSNES},   {".MD", tfGenesis},    {".GEN", tfGenesis}, {".GG", tfSMS},
      // The whole extension is compared, not a prefix of it.
      {".GBAX", tf1bpp},  {".G", tf1bpp},        {".NE", tf1bpp},   {".SF", tf1bpp},
      {".GENS", tf1bpp},  {".M", tf1bpp},        {".GGG", tf1bpp},
  };
  for (auto [ext, format] : cases) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(InitialFormatForExtension(ext), format);
  }
}

TEST(NextTileFormat, StepsThroughAllTenAndWrapsAfterGba) {
  // This is the order of the format numbers, 1 to 9 and then 0. The walk starts at tf1bpp, so the
  // tenth step has to come back to it.
  const std::vector<TTileFormat> order = {tfNES,      tfGameBoy, tfVirtualBoy, tfNGPC,
                                          tfSNES3bpp, tfSNES,    tfSMS,        tfGenesis,
                                          tfGBA,      tf1bpp};
  TTileFormat f = tf1bpp;
  for (TTileFormat next : order) {
    // The result feeds the next call, not the expected value, so the test follows the chain a user
    // would step through, and one wrong step can make the later ones fail too.
    f = NextTileFormat(f);
    EXPECT_EQ(f, next);
  }
}

}  // namespace
}  // namespace vorbelle
