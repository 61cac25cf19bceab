/*
 * Covers reading and writing palette files held in memory. A name gives the file kind, the kind
 * selects the parser, and the result carries an error, a format, a count and entries in blue,
 * green, red order. VRP files have a 4-byte header and a payload whose length sets the count,
 * whereas the two save-state kinds hold a block of fixed size at a fixed offset. Written files are
 * read back through the parser, so both directions have to agree on layout and rounding.
 */
#include "palette/palette_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "palette/colour_printers.h"

namespace vorbelle {
namespace {

// Uses the length of the view, not a terminator, so zero bytes inside the text are kept.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A VRP file of the given format byte followed by `payload`.
std::vector<uint8_t> Vrp(uint8_t format, const std::vector<uint8_t>& payload) {
  // Four header bytes, the magic and the format, come before the entries. No count is stored, so
  // the reader derives it from the size.
  std::vector<uint8_t> file(4 + payload.size());
  file[0] = 'V';
  file[1] = 'R';
  file[2] = 'P';
  file[3] = format;
  std::copy(payload.begin(), payload.end(), file.begin() + 4);
  return file;
}

// Bytes that differ from position to position, so a read from a wrong offset shows.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  // 7 * i alone would repeat every 256 bytes; adding i >> 8 shifts each block by one. With seed 0,
  // position 1 holds 7 and position 257 holds 8.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
  return bytes;
}

// VRP must match in full, while the two save-state kinds match on the first two letters after the
// dot, ST or ZS, with anything or nothing following. Only the part after the last slash or
// backslash is searched for the dot. GAME.ZST.VRP is therefore a VRP file, and .S is too short for
// either state kind.
TEST(PaletteFileKindOf, FromTheUpperCasedExtensionOfTheNamePart) {
  struct Case { std::string_view name; PaletteFileKind kind; };
  const Case cases[] = {
      {"GAME.VRP", PaletteFileKind::Vrp},
      {"game.vrp", PaletteFileKind::Vrp},
      {"/roms/Game.Vrp", PaletteFileKind::Vrp},
      {"GAME.ZST.VRP", PaletteFileKind::Vrp},  // the last dot counts
      {"GAME.VRPX", PaletteFileKind::Unknown},  // ".VRP" must match exactly
      {"GAME.VR", PaletteFileKind::Unknown},
      {"GAME.ST3", PaletteFileKind::NesticleState},
      {"game.sta", PaletteFileKind::NesticleState},
      {"GAME.ST", PaletteFileKind::NesticleState},
      {"GAME.STATE", PaletteFileKind::NesticleState},
      {"GAME.ZST", PaletteFileKind::ZsnesState},
      {"C:\\saves\\game.zs1", PaletteFileKind::ZsnesState},
      {"GAME.TXT", PaletteFileKind::Unknown},
      {"GAME", PaletteFileKind::Unknown},
      {"", PaletteFileKind::Unknown},
      {"saves.vrp/GAME", PaletteFileKind::Unknown},  // a dot in a folder name is no extension
      {"C:\\pal.st\\GAME", PaletteFileKind::Unknown},
      {"GAME.S", PaletteFileKind::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(PaletteFileKindOf(c.name), c.kind) << c.name;
}

// The count is (size - 4) / 3 rounded down and limited to 256. Sizes 52, 53 and 54 all give 16,
// since one or two bytes left over make no entry.
TEST(ParseVrp, RgbEntryCountFollowsTheFileSize) {
  struct Case { size_t fileSize; int32_t count; };
  const Case cases[] = {
      {4, 0}, {6, 0}, {7, 1}, {52, 16}, {53, 16}, {54, 16}, {64, 20}, {4 + 768, 256},
      {4 + 900, 256},  // 300 entries: the palette keeps the first 256
  };
  for (const Case& c : cases) {
    const auto payload = Pattern(c.fileSize - 4, 11);
    const ParsedPalette p = ParsePaletteFile(Vrp(pfRGB, payload), PaletteFileKind::Vrp);
    // ASSERT keeps the loop below from comparing entries of a palette that failed to parse.
    ASSERT_EQ(p.Error, PaletteParseError::None) << c.fileSize;
    EXPECT_EQ(p.Format, pfRGB);
    EXPECT_EQ(p.Count, c.count) << c.fileSize;
    for (int32_t i = 0; i < p.Count; ++i) {
      // The file holds red, green, blue; memory holds blue, green, red.
      const Bgr expected{payload[3 * i + 2], payload[3 * i + 1], payload[3 * i]};
      ASSERT_EQ(p.Entries[i], expected) << "size " << c.fileSize << " entry " << i;
    }
  }
}

// Indexes are masked to six bits before the lookup: 0x41 reads entry 0x01 and 0xFF reads 0x3F,
// which is black. The master table is in red, green, blue order, so its 39, 27, 143 appears here
// as 143, 27, 39.
TEST(ParseVrp, NesEntriesAreIndexesIntoTheMasterPalette) {
  const ParsedPalette p = ParsePaletteFile(Vrp(pfNES, {0x20, 0x0D, 0x41, 0xFF, 0x16}), PaletteFileKind::Vrp);
  ASSERT_EQ(p.Error, PaletteParseError::None);
  EXPECT_EQ(p.Format, pfNES);
  ASSERT_EQ(p.Count, 5);
  const Bgr expected[] = {{255, 255, 255}, {0, 0, 0}, {143, 27, 39}, {0, 0, 0}, {0, 43, 219}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.Entries[i], expected[i]) << i;
}

// The three values differ around the limit, so stopping one entry early or late would show in
// entry 255.
TEST(ParseVrp, NesFileOf300EntriesStopsAtEntry255) {
  std::vector<uint8_t> payload(300, 0x0D);  // black
  payload[255] = 0x20;                      // white, the last entry kept
  payload[256] = 0x16;                      // beyond the palette
  const ParsedPalette p = ParsePaletteFile(Vrp(pfNES, payload), PaletteFileKind::Vrp);
  ASSERT_EQ(p.Error, PaletteParseError::None);
  EXPECT_EQ(p.Count, 256);
  EXPECT_EQ(p.Entries[254], (Bgr{0, 0, 0}));
  EXPECT_EQ(p.Entries[255], (Bgr{255, 255, 255}));
}

// Seven payload bytes make three entries, and the final 0xE0 is left over. The third word is
// 0xFC00: bit 15 is dropped and the blue field is 31, which gives 248.
TEST(ParseVrp, Bgr15EntriesAreLowByteFirstAndAnOddLastByteIsIgnored) {
  const ParsedPalette p =
      ParsePaletteFile(Vrp(pfBGR15, {0xFF, 0x7F, 0x1F, 0x00, 0x00, 0xFC, 0xE0}), PaletteFileKind::Vrp);
  ASSERT_EQ(p.Error, PaletteParseError::None);
  EXPECT_EQ(p.Format, pfBGR15);
  ASSERT_EQ(p.Count, 3);
  EXPECT_EQ(p.Entries[0], (Bgr{248, 248, 248}));
  EXPECT_EQ(p.Entries[1], (Bgr{0, 0, 248}));    // red field only
  EXPECT_EQ(p.Entries[2], (Bgr{248, 0, 0}));    // blue field, bit 15 ignored
}

// The magic is case-sensitive and must stand at the very start. Three bytes reading VRP are
// refused as well, because the format byte is missing. The explicit length 7 is needed for text
// with a zero byte inside, where the view would otherwise end.
TEST(ParseVrp, WrongMagicOrShortFileIsRejected) {
  for (const std::string_view file : {std::string_view(""), std::string_view("V"), std::string_view("VRP"),
                                      std::string_view("VRQ\0abc", 7), std::string_view("vrp\0abc", 7),
                                      std::string_view("XVRP\0ab", 7)}) {
    const ParsedPalette p = ParsePaletteFile(Bytes(file), PaletteFileKind::Vrp);
    EXPECT_EQ(p.Error, PaletteParseError::BadMagic) << testing::PrintToString(Bytes(file));
    EXPECT_EQ(p.Count, 0);
  }
}

// The reader is stricter than the other functions here: PaletteEntrySize and WriteVrpFile treat an
// unknown format as RGB, but a file carrying one yields no entries.
TEST(ParseVrp, UnknownFormatByteRejectsTheWholeFile) {
  for (const uint8_t format : {uint8_t{3}, uint8_t{4}, uint8_t{0x80}, uint8_t{0xFF}}) {
    const ParsedPalette p = ParsePaletteFile(Vrp(format, Pattern(48, 1)), PaletteFileKind::Vrp);
    EXPECT_EQ(p.Error, PaletteParseError::BadFormatByte) << int{format};
    EXPECT_EQ(p.Count, 0);
  }
}

// The content is a valid VRP file, which shows that the parser goes by the kind passed in and does
// not look at the magic to find one.
TEST(ParsePaletteFile, UnknownKindTakesNothing) {
  const ParsedPalette p = ParsePaletteFile(Vrp(pfRGB, Pattern(48, 1)), PaletteFileKind::Unknown);
  EXPECT_EQ(p.Error, PaletteParseError::UnknownKind);
  EXPECT_EQ(p.Count, 0);
}

TEST(ParseNesticleState, ReadsThirtyTwoIndexesAtTheirOffset) {
  // The block is surrounded by patterned bytes, so an offset wrong by even one would bring in
  // other indexes.
  auto state = Pattern(0x5907 + 32 + 100, 3);
  // The remaining 24 indexes are zero-initialised, and index 0 is the grey 117, 117, 117 expected
  // for entries 8 to 31.
  const uint8_t indexes[32] = {0x0F, 0x20, 0x41, 0xFF, 0x16, 0x2A, 0x00, 0x3C};
  std::copy(std::begin(indexes), std::end(indexes), state.begin() + 0x5907);
  const ParsedPalette p = ParsePaletteFile(state, PaletteFileKind::NesticleState);
  ASSERT_EQ(p.Error, PaletteParseError::None);
  EXPECT_EQ(p.Format, pfNES);
  ASSERT_EQ(p.Count, 32);
  const Bgr expected[8] = {{0, 0, 0},   {255, 255, 255}, {143, 27, 39},  {0, 0, 0},
                           {0, 43, 219}, {75, 223, 79},  {117, 117, 117}, {243, 255, 159}};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p.Entries[i], expected[i]) << i;
  for (int i = 8; i < 32; ++i) EXPECT_EQ(p.Entries[i], (Bgr{117, 117, 117})) << i;  // index 0
}

// The bounds check has to accept a block whose end equals the file size; entry 31 is then the last
// byte of the file.
TEST(ParseNesticleState, BlockEndingExactlyAtTheEndOfTheFileIsRead) {
  std::vector<uint8_t> state(0x5907 + 32, 0x20);
  const ParsedPalette p = ParsePaletteFile(state, PaletteFileKind::NesticleState);
  ASSERT_EQ(p.Error, PaletteParseError::None);
  EXPECT_EQ(p.Entries[31], (Bgr{255, 255, 255}));
}

TEST(ParseZsnesState, ReadsTwoHundredFiftySixColoursAtTheirOffset) {
  // The block is 256 entries of 2 bytes and ends exactly at the end of the file.
  auto state = Pattern(0xCC13 + 512, 5);
  state[0xCC13] = 0xFF;  // entry 0: white
  state[0xCC14] = 0xFF;
  // Entry 255 starts at 2 * 255 = 510 within the block. The low byte comes first, so 0x1F, 0x00 is
  // the red field alone.
  state[0xCC13 + 510] = 0x1F;  // entry 255: red
  state[0xCC13 + 511] = 0x00;
  const ParsedPalette p = ParsePaletteFile(state, PaletteFileKind::ZsnesState);
  ASSERT_EQ(p.Error, PaletteParseError::None);
  EXPECT_EQ(p.Format, pfBGR15);
  ASSERT_EQ(p.Count, 256);
  EXPECT_EQ(p.Entries[0], (Bgr{248, 248, 248}));
  EXPECT_EQ(p.Entries[255], (Bgr{0, 0, 248}));
  for (int i = 1; i < 255; ++i) {
    // The entries in between are checked against DecodeBGR15, whose values the colour tests fix on
    // their own; only the offset and the channel order are at stake here.
    const Rgb c = DecodeBGR15(state[0xCC13 + 2 * i], state[0xCC13 + 2 * i + 1]);
    ASSERT_EQ(p.Entries[i], (Bgr{c.Blue, c.Green, c.Red})) << i;
  }
}

// A state cut short inside its block is refused outright, even with one byte missing. That differs
// from a VRP file, where a short payload still gives the whole entries it holds.
TEST(ParseSaveState, EndingBeforeOrInsideThePaletteBlockTakesNothing) {
  struct Case { PaletteFileKind kind; size_t size; };
  const Case cases[] = {
      {PaletteFileKind::NesticleState, 0},
      {PaletteFileKind::NesticleState, 0x5906},
      {PaletteFileKind::NesticleState, 0x5907},
      {PaletteFileKind::NesticleState, 0x5907 + 31},
      {PaletteFileKind::ZsnesState, 0},
      {PaletteFileKind::ZsnesState, 0xCC13},
      {PaletteFileKind::ZsnesState, 0xCC13 + 1},
      {PaletteFileKind::ZsnesState, 0xCC13 + 511},
  };
  for (const Case& c : cases) {
    const ParsedPalette p = ParsePaletteFile(Pattern(c.size, 9), c.kind);
    EXPECT_EQ(p.Error, PaletteParseError::Truncated) << c.size;
    EXPECT_EQ(p.Count, 0) << c.size;
  }
}

// A reader takes no more than the bytes its kind uses: parsing that start
// of a longer file gives what parsing the whole file gives, and one byte less
// of a file that needs them all does not.
TEST(PaletteFileBytesUsed, TheStartOfALongerFileParsesAsTheWholeFile) {
  struct Case {
    const char* what;
    PaletteFileKind kind;
    std::vector<uint8_t> file;
    bool needsThemAll;  // the widest file of its kind: every byte used counts
  };
  const Case cases[] = {
      {"RGB VRP", PaletteFileKind::Vrp, Vrp(pfRGB, Pattern(5000, 1)), true},
      {"NES VRP", PaletteFileKind::Vrp, Vrp(pfNES, Pattern(5000, 2)), false},
      {"15-bit VRP", PaletteFileKind::Vrp, Vrp(pfBGR15, Pattern(5000, 3)), false},
      {"NESticle state", PaletteFileKind::NesticleState, Pattern(0x9000, 4), true},
      {"ZSNES state", PaletteFileKind::ZsnesState, Pattern(0x10000, 5), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The amount depends on the kind alone, before the format byte is known, so for VRP it has to
    // cover the widest encoding: 4 + 256 * 3 = 772 bytes. NES and 15-bit files need just 260 and
    // 516 of those, which is why they skip the last check.
    const size_t used = PaletteFileBytesUsed(c.kind);
    // first(used) is valid only when the file has at least that many bytes, and the strict
    // comparison also makes sure that something is really cut off.
    ASSERT_LT(used, c.file.size());
    const ParsedPalette whole = ParsePaletteFile(c.file, c.kind);
    const ParsedPalette start = ParsePaletteFile(std::span(c.file).first(used), c.kind);
    ASSERT_EQ(whole.Error, PaletteParseError::None);
    EXPECT_EQ(start.Error, PaletteParseError::None);
    EXPECT_EQ(start.Format, whole.Format);
    EXPECT_EQ(start.Count, whole.Count);
    // Compares all the stored entries, including any beyond Count.
    EXPECT_EQ(start.Entries, whole.Entries);
    if (!c.needsThemAll) continue;
    // The bytes used are all needed: a byte less loses an entry or the block.
    const ParsedPalette shorter = ParsePaletteFile(std::span(c.file).first(used - 1), c.kind);
    // How the loss shows depends on the kind. An RGB file of 771 bytes has 767 / 3 = 255 whole
    // entries, so the count falls, while a state one byte short reports Truncated.
    EXPECT_TRUE(shorter.Error != PaletteParseError::None || shorter.Count < whole.Count ||
                shorter.Entries != whole.Entries);
  }
  EXPECT_EQ(PaletteFileBytesUsed(PaletteFileKind::Unknown), 0u);
}

TEST(WriteVrpFile, RgbLayoutAndCountClamp) {
  TPalette palette{};
  // The initialiser is blue 3, green 2, red 1; the file stores red first, hence 1, 2, 3.
  palette[0] = {3, 2, 1};
  palette[1] = {30, 20, 10};
  EXPECT_EQ(WriteVrpFile(palette, pfRGB, 2), (std::vector<uint8_t>{'V', 'R', 'P', 0, 1, 2, 3, 10, 20, 30}));

  struct Case { int32_t count; size_t size; };
  // The count is clamped to 0 to 256. A count of -5 writes the header alone, and 300 writes 4 +
  // 256 * 3 = 772 bytes.
  for (const Case c : {Case{-5, 4}, {0, 4}, {16, 52}, {20, 64}, {256, 772}, {300, 772}}) {
    EXPECT_EQ(WriteVrpFile(palette, pfRGB, c.count).size(), c.size) << c.count;
  }
}

// The files are equal throughout, header included, so the format byte written is that of RGB and
// not 7. The reader would refuse a 7.
TEST(WriteVrpFile, UnknownFormatIsWrittenAsRgb) {
  const auto file = WriteVrpFile(DefaultPalette, static_cast<TPaletteFormat>(7), 16);
  EXPECT_EQ(file, WriteVrpFile(DefaultPalette, pfRGB, 16));
}

// Each colour is replaced by the nearest master colour, so reading back gives the table's colour
// and not the one saved. Pure red 200 becomes index 0x06, whose red is 167.
TEST(WriteVrpFile, NesSnapsEachColourToItsNearestIndex) {
  struct Case { Bgr in; uint8_t index; Bgr readBack; };
  const Case cases[] = {
      {{255, 255, 255}, 0x20, {255, 255, 255}},
      {{250, 250, 250}, 0x20, {255, 255, 255}},
      {{0, 0, 0}, 0x0D, {0, 0, 0}},
      {{118, 115, 120}, 0x00, {117, 117, 117}},
      {{0, 0, 200}, 0x06, {0, 0, 167}},
      {{50, 200, 100}, 0x2A, {75, 223, 79}},
  };
  TPalette palette{};
  for (size_t i = 0; i < std::size(cases); ++i) palette[i] = cases[i].in;
  const auto count = static_cast<int32_t>(std::size(cases));
  const auto file = WriteVrpFile(palette, pfNES, count);
  // One byte per entry after the header. This is asserted because the loop below indexes into the
  // file.
  ASSERT_EQ(file.size(), 4 + std::size(cases));
  EXPECT_EQ(file[3], pfNES);
  const ParsedPalette p = ParsePaletteFile(file, PaletteFileKind::Vrp);
  ASSERT_EQ(p.Error, PaletteParseError::None);
  ASSERT_EQ(p.Count, count);
  EXPECT_EQ(p.Format, pfNES);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(file[4 + i], cases[i].index) << i;
    EXPECT_EQ(p.Entries[i], cases[i].readBack) << i;
  }
}

// Truncation happens on writing, so the colour read back is each channel & 0xF8. For blue 99,
// green 200, red 13 the fields are 12, 25 and 1; the word is 0x3000 + 0x0320 + 0x0001 = 0x3321,
// stored as 0x21, 0x33 and read back as 96, 200, 8.
TEST(WriteVrpFile, Bgr15ClearsTheLowThreeBitsOfEveryChannel) {
  struct Case { Bgr in; uint8_t lo, hi; Bgr readBack; };
  const Case cases[] = {
      {{255, 255, 255}, 0xFF, 0x7F, {248, 248, 248}},
      {{7, 7, 7}, 0x00, 0x00, {0, 0, 0}},
      {{99, 200, 13}, 0x21, 0x33, {96, 200, 8}},
      {{0, 64, 0}, 0x00, 0x01, {0, 64, 0}},
  };
  TPalette palette{};
  for (size_t i = 0; i < std::size(cases); ++i) palette[i] = cases[i].in;
  const auto count = static_cast<int32_t>(std::size(cases));
  const auto file = WriteVrpFile(palette, pfBGR15, count);
  ASSERT_EQ(file.size(), 4 + 2 * std::size(cases));
  EXPECT_EQ(file[3], pfBGR15);
  const ParsedPalette p = ParsePaletteFile(file, PaletteFileKind::Vrp);
  ASSERT_EQ(p.Error, PaletteParseError::None);
  ASSERT_EQ(p.Count, count);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Entry i takes two bytes from offset 4 + 2 * i, low byte first.
    EXPECT_EQ(file[4 + 2 * i], cases[i].lo) << i;
    EXPECT_EQ(file[5 + 2 * i], cases[i].hi) << i;
    EXPECT_EQ(p.Entries[i], cases[i].readBack) << i;
  }
}

// RGB keeps all eight bits of each channel, so unlike the other two formats it returns the same
// colours. A count of 0 gives a file of just the header, which still parses without an error.
TEST(WriteVrpFile, RgbReadsBackExactly) {
  for (const int32_t count : {0, 16, 20, 256}) {
    const ParsedPalette p = ParsePaletteFile(WriteVrpFile(DefaultPalette, pfRGB, count), PaletteFileKind::Vrp);
    ASSERT_EQ(p.Error, PaletteParseError::None);
    ASSERT_EQ(p.Count, count);
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(p.Entries[i], DefaultPalette[i]) << count << " " << i;
  }
}

}  // namespace
}  // namespace vorbelle
