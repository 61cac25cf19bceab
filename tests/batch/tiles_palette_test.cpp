// The batch tool's colours: palette files and save states read as the views
// read them, and the row a picture carries.

#include "batch/tiles_palette.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "image/system_error.h"
#include "palette/palette_file.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(TilesPalette, TheDefaultIsTheViewsDefaultPaletteWhole) {
  // No file is involved: the default palette counts as full, so each row of its 256 colours can be
  // chosen.
  const TilesPalette p = DefaultTilesPalette();
  EXPECT_TRUE(p.Error.empty());
  EXPECT_EQ(p.Count, 256);
  EXPECT_EQ(p.Palette, DefaultPalette);
}

TEST(TilesPalette, ReadsVrpFilesAndSaveStatesWithTheRestBlack) {
  test::TempDir dir;
  // The three channels of an entry run differently, so swapped channels would show: entry 37 is
  // 37, 218 and 259 - 256 = 3.
  TPalette colours{};
  for (size_t i = 0; i < 256; ++i) colours[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  // 20 RGB entries, and two stray bytes that make no entry.
  Bytes vrp = WriteVrpFile(colours, pfRGB, 20);
  vrp.push_back(1);
  vrp.push_back(2);
  // The mixed case of the extension is deliberate input: the file type must be recognised
  // regardless of case.
  TilesPalette p = ReadTilesPalette(dir.Write("game.VrP", vrp));
  ASSERT_TRUE(p.Error.empty()) << p.Error;
  EXPECT_EQ(p.Count, 20);
  for (size_t i = 0; i < 256; ++i) EXPECT_EQ(p.Palette[i], i < 20 ? colours[i] : Bgr{}) << i;

  // The file ends with the palette's last byte, the shortest state that can hold it whole.
  Bytes nesticle(NesticlePaletteOffset + NesticlePaletteCount, 0);
  for (int i = 0; i < NesticlePaletteCount; ++i)
    nesticle[size_t(NesticlePaletteOffset + i)] = uint8_t(i + 1);
  p = ReadTilesPalette(dir.Write("game.st3", nesticle));
  ASSERT_TRUE(p.Error.empty()) << p.Error;
  EXPECT_EQ(p.Count, 32);
  // Byte 1 holds the value 2, so entry 1 must be NES colour 2. NESColour returns red first and the
  // palette stores blue first, hence the reordering.
  const Rgb second = NESColour(2);
  EXPECT_EQ(p.Palette[1], (Bgr{second.Blue, second.Green, second.Red}));
  EXPECT_EQ(p.Palette[32], Bgr{});

  Bytes zsnes(ZsnesPaletteOffset + 2 * ZsnesPaletteCount, 0);
  // The last entry is 0x7FFF, low byte first: five bits of 31 for each channel. Each is multiplied
  // by 8, so white comes out as 248, not 255.
  zsnes[ZsnesPaletteOffset + 2 * 255] = 0xFF;
  zsnes[ZsnesPaletteOffset + 2 * 255 + 1] = 0x7F;
  p = ReadTilesPalette(dir.Write("game.zst", zsnes));
  ASSERT_TRUE(p.Error.empty()) << p.Error;
  EXPECT_EQ(p.Count, 256);
  EXPECT_EQ(p.Palette[255], (Bgr{248, 248, 248}));
}

TEST(TilesPalette, SaysWhyAPaletteFileIsRefused) {
  test::TempDir dir;
  const std::string missing = (dir.Path() / "missing.vrp").string();
  const std::string text = dir.Write("colours.txt", Bytes(100, 0));
  const std::string magic = dir.Write("bad.vrp", Bytes{'V', 'R', 'B', 0, 1, 2, 3});
  // The signature is right here, but the fourth byte, 3, names no entry format that the reader
  // accepts.
  const std::string format = dir.Write("format.vrp", Bytes{'V', 'R', 'P', 3, 1, 2, 3});
  // The 256 entries of two bytes need 512 bytes, and this file has 511.
  const std::string shortState = dir.Write("short.zs1", Bytes(ZsnesPaletteOffset + 511, 0));
  const std::string folder = (dir.Path() / "folder.vrp").string();
  // A directory with the right extension gets past the check of the name and fails only on
  // opening, with a reason of its own.
  std::filesystem::create_directory(folder);
  const std::pair<std::string, std::string> cases[] = {
      {missing, "η παλέτα '" + missing + "' δεν ανοίγει (" + SystemErrorText(ENOENT) + ")"},
      {folder, "η παλέτα '" + folder + "' δεν ανοίγει (" + SystemErrorText(EISDIR) + ")"},
      {text, "η παλέτα '" + text +
                 "' δεν είναι αρχείο .vrp ούτε save state του NESticle (.st?) ή του ZSNES (.zs?)"},
      {magic, "η παλέτα '" + magic + "' δεν έχει τη σωστή μορφή VRP"},
      {format, "η παλέτα '" + format + "' δεν έχει τη σωστή μορφή VRP"},
      {shortState,
       "το save state '" + shortState + "' τελειώνει πριν από το τέλος της παλέτας του"},
  };
  for (const auto& [path, error] : cases) {
    const TilesPalette p = ReadTilesPalette(path);
    EXPECT_EQ(p.Error, error);
    // A refused file leaves no colours to use, not even those read before the fault.
    EXPECT_EQ(p.Count, 0);
  }
}

TEST(RowColours, TakesTheRowsThePaletteWindowOffers) {
  TilesPalette palette = DefaultTilesPalette();
  struct Case {
    int32_t count, bpp;
    int64_t row;
    std::string error;  // empty: the row is shown
  };
  // The number of rows is the count divided by 2^bpp, rounded down, but at least one: 256 colours
  // at 4 bits give rows 0 to 15, while 3 colours still give row 0.
  const Case cases[] = {
      {256, 1, 0, ""},
      {256, 1, 127, ""},
      {256, 1, 128,
       "η σειρά 128 της παλέτας δεν υπάρχει: με 2 χρώματα ανά σειρά, η παλέτα των 256 χρωμάτων έχει τις σειρές 0 έως 127"},
      {256, 2, 5, ""},
      {256, 2, 63, ""},
      {256, 3, 2, ""},
      {256, 3, 31, ""},
      {256, 4, 15, ""},
      {256, 4, 16,
       "η σειρά 16 της παλέτας δεν υπάρχει: με 16 χρώματα ανά σειρά, η παλέτα των 256 χρωμάτων έχει τις σειρές 0 έως 15"},
      // Only whole rows: 20 colours make one row of 16 and five of 4.
      {20, 4, 1,
       "η σειρά 1 της παλέτας δεν υπάρχει: με 16 χρώματα ανά σειρά, η παλέτα των 20 χρωμάτων έχει μόνο τη σειρά 0"},
      {20, 2, 4, ""},
      {20, 2, 5,
       "η σειρά 5 της παλέτας δεν υπάρχει: με 4 χρώματα ανά σειρά, η παλέτα των 20 χρωμάτων έχει τις σειρές 0 έως 4"},
      // Fewer colours than a row: row 0 alone, black past the palette's end.
      {3, 4, 0, ""},
      {0, 1, 0, ""},
      {0, 1, 1,
       "η σειρά 1 της παλέτας δεν υπάρχει: με 2 χρώματα ανά σειρά, η παλέτα των 0 χρωμάτων έχει μόνο τη σειρά 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " colours, " << c.bpp << " bpp, row " << c.row);
    palette.Count = c.count;
    // The palette is shared by the cases and cleared entries are not restored, so counts may only
    // fall from case to case: 256, 20, 3, 0. A case of 256 colours placed after one of 20 would
    // run on a mostly black palette.
    for (size_t i = size_t(c.count); i < 256; ++i) palette.Palette[i] = {};
    const TilesColours colours = RowColours(palette, c.bpp, c.row);
    EXPECT_EQ(colours.Error, c.error);
    if (!c.error.empty()) continue;
    const int64_t rowSize = int64_t{1} << c.bpp;
    for (int64_t i = 0; i < 256; ++i) {
      const RgbQuad& q = colours.Colours[size_t(i)];
      // Row 5 at 2 bits starts at entry 5 × 4 = 20. The chosen row lands at the start of the
      // picture's colours, and the entries after it must be black.
      const Bgr expected = i < rowSize ? palette.Palette[size_t(c.row * rowSize + i)] : Bgr{};
      EXPECT_EQ((Bgr{q.rgbBlue, q.rgbGreen, q.rgbRed}), expected) << i;
      EXPECT_EQ(q.rgbReserved, 0);
    }
  }
}

}  // namespace
}  // namespace vorbelle
