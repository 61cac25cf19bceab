// vorbelle-tiles run on real files: round trips through both picture kinds,
// the header fix of an import, and every refusal writing nothing.

#include "batch/tiles_command.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <QImage>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/format_names.h"
#include "batch/tiles_block.h"
#include "codec/codec_test_support.h"
#include "image/file_name.h"
#include "image/header_fix.h"
#include "image/system_error.h"
#include "palette/palette_file.h"
#include "picture/bmp_write.h"
#include "picture/picture_test_support.h"
#include "image/save_file.h"
#include "picture/picture_write.h"
#include "picture/png_test_maker.h"
#include "picture/png_write.h"
#include "support/killed_save.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Gives a position in the 0x form that --offset accepts: 16 + 16384 = 16400 becomes "0x4010". %llx
// needs an unsigned long long, hence the cast, and a negative value would come out as its two's
// complement digits. The longest text, 0x with 16 digits and the closing zero, takes 19 of the 32
// chars.
std::string Hex(int64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
  return text;
}

// GoogleTest builds a new fixture object for each test, so each one starts with a TempDir of its
// own. The tool runs inside the test process, and its exit code and both output texts come back in
// a TilesRun.
class TilesTool : public testing::Test {
 protected:
  // The arguments start at the command word, export or import; the program's own name is not among
  // them.
  TilesRun Run(const Args& args) { return RunTilesCommandLine(args); }
  // Only builds the path and creates nothing, so it serves for outputs still to be written and for
  // names that must not exist. dir.Write is the call that puts a file there.
  std::string At(const std::string& name) const { return (dir.Path() / name).string(); }
  test::TempDir dir;
};

// A picture of random indexes of the format's range, in palette row 0's colours.
IndexedPicture RandomPicture(int32_t width, int32_t height, int32_t bpp, uint32_t seed) {
  IndexedPicture p;
  p.Width = width;
  p.Height = height;
  p.BitsPerPixel = bpp;
  p.Pixels = test::RandomBytes(size_t(width) * size_t(height), seed);
  // Keeps the low bpp bits: at 2 bpp the mask is 3, so byte 0xA6 becomes index 2. A tile stores no
  // more bits than that, and a higher index would come back changed from a round trip.
  for (uint8_t& i : p.Pixels) i = uint8_t(i & ((1 << bpp) - 1));
  // Sets just the colours the indexes can reach, 4 of them at 2 bpp. They are the ones an export
  // takes when it is given neither --palette nor --row; with others the written file would differ
  // in its colours even where the indexes agree.
  for (int32_t i = 0; i < (1 << bpp); ++i)
    p.Colours[size_t(i)] = {DefaultPalette[size_t(i)].Blue, DefaultPalette[size_t(i)].Green,
                            DefaultPalette[size_t(i)].Red, 0};
  return p;
}

TEST_F(TilesTool, ImportThenExportGivesBackThePicture) {
  for (TTileFormat f : test::AllFormats) {
    for (const char* kind : {"bmp", "png"}) {
      SCOPED_TRACE(testing::Message() << FormatInfo(f).Name << " " << kind);
      // 40 × 24 pixels are 5 × 3 = 15 tiles, the numbers the export below must repeat in --tiles
      // and --columns. At 4 bpp, 32 bytes a tile, they end at byte 291 + 480 = 771, well inside
      // the image's 0x2000.
      const IndexedPicture picture = RandomPicture(40, 24, FormatInfo(f).BitsPerPixel, f + 1);
      const EncodedPicture encoded = EncodePicture(
          picture, std::string(kind) == "png" ? PictureFormat::Png : PictureFormat::Bmp);
      ASSERT_TRUE(encoded.ok);
      const std::string in = dir.Write(std::string("in.") + kind, encoded.bytes);
      const std::string rom = dir.Write("rom.bin", test::RandomBytes(0x2000, 7));
      const std::string format = ShortFormatName(f);

      // Without --columns the stride is the picture's own width, so the 15 tiles lie one after
      // another and an export in rows of 5 finds them again. 0x123 is odd and thus no multiple of
      // a tile's size, which shows that the position is not rounded.
      TilesRun run = Run({"import", rom, "--format", format, "--offset", "0x123", "-i", in});
      ASSERT_EQ(run.ExitCode, 0) << run.Error;
      EXPECT_EQ(run.Error, "");
      EXPECT_EQ(run.Output, "");
      // The extension is all that tells the export which kind of picture to write, so it has to
      // match the kind that was encoded.
      const std::string out = At(std::string("out.") + kind);
      run = Run({"export", rom, "--format", format, "--offset", "0x123", "--tiles", "15",
                 "--columns", "5", "-o", out});
      ASSERT_EQ(run.ExitCode, 0) << run.Error;
      EXPECT_EQ(run.Error, "");
      // The same writer with the same indexes and colours: the same file.
      EXPECT_EQ(test::ReadFileBytes(out), encoded.bytes);
    }
  }
}

TEST_F(TilesTool, ATrueColourPictureIsMatchedToTheRowItWasExportedWith) {
  const Bytes image = test::RandomBytes(0x1000, 8);
  const std::string rom = dir.Write("rom.nes", image);
  // 4096 bytes are 256 tiles of 16 bytes, which fill 16 rows of 16 exactly. The picture therefore
  // covers the whole image, and the later imports rewrite every byte of it.
  const TilesRun exported =
      Run({"export", rom, "--format", "nes", "--offset", "0", "--row", "2", "-o", At("b.bmp")});
  ASSERT_EQ(exported.ExitCode, 0) << exported.Error;
  // Through a paint program that keeps colours, not indexes.
  const QImage trueColour =
      QImage(QString::fromStdString(At("b.bmp"))).convertToFormat(QImage::Format_RGB32);
  const Bytes bytes = test::QtWrite(trueColour, "bmp");
  // Byte 28 of a BMP holds its bits per pixel. With 24 there is no colour table and there are no
  // indexes left, so the import has to work from the colours alone; an 8-bit copy would pass the
  // last check without testing that.
  ASSERT_EQ(bytes[28], 24);
  const std::string copy = dir.Write("copy.bmp", bytes);
  // Row 0's colours are others: the nearest of them gives other indexes.
  TilesRun run = Run({"import", rom, "--format", "nes", "--offset", "0", "-i", copy});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_NE(test::ReadFileBytes(rom), image);
  // The file now holds the wrong indexes of the import before. Row 2 still brings the original
  // back, since the picture covers every tile and its pixels have exactly that row's colours.
  run = Run({"import", rom, "--format", "nes", "--offset", "0", "--row", "2", "-i", copy});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_EQ(test::ReadFileBytes(rom), image);
}

TEST_F(TilesTool, ExportThenImportOfARealBlockLeavesTheImageAsItWas) {
  struct Case {
    const char* file;
    const char* format;
    int64_t offset;
  };
  const Case cases[] = {
      {"gb/m3_bgp_change.gb", "gb", 0x4000},
      {"gbc/geometrix.gbc", "gb", 0x1000},
      {"nes/dpcmletterbox.nes", "nes", 16 + 16384},
      {"snes/tellinglys.sfc", "snes", 0x8000},
      {"genesis/sgdk-basics-image/rom.bin", "genesis", 0x6000},
      {"sms/01-HelloWorld-02-DevkitExample/output.sms", "sms", 0x800},
      {"vb/output.vb", "vb", 0x40000},
      {"ngp/POCKETRACE.ngp", "ngpc", 0x8000},
      {"gba/arm.gba", "gba", 0x100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path source = test::FixturePath(c.file);
    // Leaves the whole test, not just this case, at the first image that is not there, so the
    // cases after it do not run either.
    if (source.empty()) GTEST_SKIP() << "the folder of real images is absent";
    const Bytes original = test::ReadFileBytes(source);
    ASSERT_FALSE(original.empty());
    // Works on a copy, so the fixture itself is never written. The copy keeps the file's name
    // because the header fix is chosen by extension.
    const std::string rom = dir.Write(source.filename().string(), original);
    // The save's header fix is the only change: none for a checksum that is
    // already right, the sum at 0xBE-0xBF for these GBA images, which store 0.
    Bytes expected = original;
    // The second kind starts from the file the first import has already saved and fixed, yet is
    // held to the same bytes. So the fix must also change nothing when it is applied twice.
    ApplyHeaderFix(UpperAscii(ExtensionOf(rom)), expected);
    for (const char* kind : {"block.bmp", "block.png"}) {
      SCOPED_TRACE(kind);
      TilesRun run = Run({"export", rom, "--format", c.format, "--offset", Hex(c.offset), "--tiles",
                          "256", "-o", At(kind)});
      ASSERT_EQ(run.ExitCode, 0) << run.Error;
      run = Run({"import", rom, "--format", c.format, "--offset", Hex(c.offset), "-i", At(kind)});
      ASSERT_EQ(run.ExitCode, 0) << run.Error;
      EXPECT_EQ(test::ReadFileBytes(rom), expected);
    }
  }
}

TEST_F(TilesTool, ImportSavesWithTheHeaderFixOfTheImagesExtension) {
  // A block of tiles written over the GBA header and the Game Boy checksum alike.
  const IndexedPicture picture = RandomPicture(64, 64, 2, 3);
  // 64 tiles of 16 bytes take 0x400 bytes, so an import at 0x80 rewrites 0x80 to 0x47F, with the
  // checksums and bytes they are counted from.
  const std::string in = dir.Write("in.bmp", WriteBmp8(picture));
  // The names try out the choice by extension: "b.GBC" that case does not matter, "e.gb.bak" that
  // only the last extension counts, and "f" that a name without one gets no fix.
  for (const char* name : {"a.gb", "b.GBC", "c.gba", "d.bin", "e.gb.bak", "f"}) {
    SCOPED_TRACE(name);
    const Bytes before = test::RandomBytes(0x8000, 4);
    const std::string rom = dir.Write(name, before);
    const TilesRun run = Run({"import", rom, "--format", "gb", "--offset", "0x80", "-i", in});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    Bytes expected = before;
    // The expected bytes are put together without the command line, with the fix named per
    // extension. The tiles must go in first: they overwrite both the checksum and bytes it covers,
    // so a fix made before them would be lost.
    ASSERT_TRUE(ImportTiles(expected, tfGameBoy, 0x80, std::nullopt, picture, in).Error.empty());
    const std::string ext = UpperAscii(ExtensionOf(name));
    if (ext == ".GB" || ext == ".GBC") FixGameBoyChecksum(expected);
    if (ext == ".GBA") FixGbaChecksum(expected);
    const Bytes after = test::ReadFileBytes(rom);
    EXPECT_EQ(after, expected);
    // The fix did run where it should: the header bytes are not the plain tiles'.
    Bytes plain = before;
    ASSERT_TRUE(ImportTiles(plain, tfGameBoy, 0x80, std::nullopt, picture, in).Error.empty());
    // Guards against a comparison that would hold with no fix made at all. It relies on the fixed
    // seeds: other random tiles could by chance already carry the right checksum.
    EXPECT_EQ(after != plain, ext == ".GB" || ext == ".GBC" || ext == ".GBA");
  }
}

TEST_F(TilesTool, APictureAsLargeAsAllowedComesBackIn) {
  // 4 MiB at 1 bit per pixel: the most pixels a picture may have.
  const Bytes image = test::RandomBytes(4 * 1024 * 1024, 6);
  const std::string rom = dir.Write("big.bin", image);
  TilesRun run = Run({"export", rom, "--format", "1bpp", "--offset", "0", "-o", At("big.bmp")});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  // The export has the default 16 columns, so it is 128 pixels wide and 262144 high. At one byte
  // per pixel a row of 128 needs no padding to a multiple of 4, and the size is just the pixel
  // offset plus the pixel count.
  EXPECT_EQ(fs::file_size(At("big.bmp")), BmpPixelOffset + uint64_t(MaxTilesPicturePixels));
  // Clears the image first, so that the bytes compared below can only have come from the picture.
  dir.Write("big.bin", Bytes(image.size(), 0));
  run = Run({"import", rom, "--format", "1bpp", "--offset", "0", "-i", At("big.bmp")});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_TRUE(test::ReadFileBytes(rom) == image);
  // One row of tiles more is refused.
  dir.Write("big.bin", Bytes(image.size() + 128, 0));
  // The 128 extra bytes are 16 tiles of 8 bytes: 524288 + 16 = 524304 tiles, times 64 pixels is
  // 33555456.
  run = Run({"export", rom, "--format", "1bpp", "--offset", "0", "-o", At("bigger.bmp")});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Error,
            "vorbelle-tiles: η εικόνα των 524304 πλακιδίων θα είχε 33555456 pixels, "
            "περισσότερα από τα 33554432 που μπορεί να έχει: δώστε λιγότερα --tiles\n");
  EXPECT_FALSE(fs::exists(At("bigger.bmp")));
}

TEST_F(TilesTool, ExportTellsOfTheTilesLeftOutOfTheLastRow) {
  // 40 tiles fill two rows of 16 and leave 8 over, so the picture is 128 × 16 pixels.
  const std::string rom = dir.Write("r.nes", test::RandomBytes(16 * 40, 1));
  const TilesRun run = Run({"export", rom, "--format", "nes", "--offset", "0", "-o", At("x.png")});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  // The note goes to the error text although the run succeeds, and without the "vorbelle-tiles: "
  // that starts a refusal. A script must therefore go by the exit code, not by whether the error
  // text is empty.
  EXPECT_EQ(run.Error,
            "σημείωση: τα τελευταία 8 πλακίδια πριν από το τέλος του ROM δεν γεμίζουν "
            "μια σειρά των 16 και έμειναν έξω από την εικόνα\n");
  const QImage written(QString::fromStdString(At("x.png")));
  EXPECT_EQ(written.size(), QSize(128, 16));
}

TEST_F(TilesTool, EveryRefusalSaysWhyAndWritesNothing) {
  const std::string rom = dir.Write("rom.gb", test::RandomBytes(0x1000, 2));  // 256 tiles of 2 bpp
  const std::string wide = dir.Write("wide.bmp", WriteBmp8(RandomPicture(17 * 8, 8, 2, 1)));
  const std::string tall =
      dir.Write("tall.png", WritePng(RandomPicture(16 * 8, 17 * 8, 2, 1)).bytes);
  const std::string tiny = dir.Write("tiny.bmp", WriteBmp8(RandomPicture(7, 30, 2, 1)));
  const std::string garbage =
      dir.Write("garbage.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  // This is a complete one-pixel greyscale picture of the P5 kind under a .bmp name. It must be
  // refused by its content, whatever its extension says and whatever other kinds a picture library
  // could read.
  const std::string ppm =
      dir.Write("pic.bmp", Bytes{'P', '5', ' ', '1', ' ', '1', ' ', '2', '5', '5', '\n', 0});
  const std::string empty = dir.Write("empty.bmp", Bytes{});
  // A header of a billion pixels before a few bytes of them: refused from the header.
  const std::string bomb = dir.Write("bomb.png", [] {
    Bytes png = test::PngStart(40000, 25000, 1, 0);
    test::PutChunk(png, "IDAT", Bytes(16, 0));
    test::PutChunk(png, "IEND", {});
    return png;
  }());
  const std::string truncated = [&] {
    // The 16 × 16 picture has 256 pixel bytes at its end. Cut to 1100 bytes, the file still reads
    // as a BMP but lacks part of them, which gives the message about the pixels and not the one
    // about an unknown kind.
    Bytes b = WriteBmp8(RandomPicture(16, 16, 2, 1));
    b.resize(1100);
    return dir.Write("cut.bmp", b);
  }();
  const std::string badVrp = dir.Write("bad.vrp", Bytes{'V', 'R', 'B', 0});
  const std::string vrp16 = dir.Write("p16.vrp", WriteVrpFile(DefaultPalette, pfRGB, 16));
  // An image with a picture's extension, so that naming it as the output too gets past the choice
  // of picture kind and reaches the check for the same file.
  const std::string sameName = dir.Write("tiles.bmp", test::RandomBytes(0x1000, 2));
  fs::create_directory(At("folder.png"));
  const std::string romLink = At("rom.png");
  // The target is relative and resolves from the link's own folder, so rom.png leads to rom.gb
  // beside it.
  fs::create_symlink("rom.gb", romLink);
  const std::string vrpLink = At("p16.bmp");
  // A hard link has no target path to follow: both names are equally the file. Comparing path
  // texts, even resolved ones, would not find that writing p16.bmp overwrites the palette.
  fs::create_hard_link(vrp16, vrpLink);
  const std::string missing = At("missing.gb");
  const std::string see = "\nΔείτε 'vorbelle-tiles --help'.\n";

  struct Case {
    Args args;
    // 2 for a command line that cannot be understood, whose message ends with the pointer to
    // --help; 1 when the command was understood but the files or numbers do not allow it.
    int exitCode;
    std::string error;
  };
  // Each case breaks one thing and keeps the rest valid, so the exact message shows which check
  // refused it. '1O' ends in a letter O: the whole word must be a number. From 0x10, (4096 - 16) /
  // 16 = 255 tiles fit. The tall picture needs 16 × 17 × 16 = 4352 bytes. At 4 colours a row, 16
  // colours give rows 0 to 3 and 256 give 0 to 63, so 4 and 64 are the first rows refused.
  const Case cases[] = {
      {{"export", rom, "--format", "gameboy", "--offset", "0", "-o", At("a.png")},
       2,
       "άγνωστη μορφή 'gameboy'· οι μορφές είναι 1bpp, nes, gb, vb, ngpc, snes3, snes, sms, genesis, gba" +
           see},
      {{"export", rom, "--format", "gb", "--offset", "1O", "-o", At("a.png")},
       2,
       "το --offset θέλει αριθμό από 0 έως 2147483647, δεκαδικό (4096) ή δεκαεξαδικό με 0x "
       "(0x1000), όχι '1O'" +
           see},
      {{"export", rom, "--format", "gb", "--offset", "0", "--tiles", "-3", "-o", At("a.png")},
       2,
       "το --tiles θέλει αριθμό από 1 έως 2147483647, δεκαδικό (4096) ή δεκαεξαδικό με 0x "
       "(0x1000), όχι '-3'" +
           see},
      {{"export", rom, "--format", "gb", "-o", At("a.png")},
       2,
       "λείπει η επιλογή --offset της εντολής export" + see},
      {{"import", rom, "--format", "gb", "--offset", "0"},
       2,
       "λείπει η επιλογή -i της εντολής import" + see},
      {{"export", rom, "--format", "gb", "--offset", "0x1000", "-o", At("a.png")},
       1,
       "η θέση 0x1000 (4096) είναι στο τέλος ή πέρα από το τέλος του ROM, που έχει 4096 bytes\n"},
      {{"import", rom, "--format", "gb", "--offset", "5000", "-i", wide},
       1,
       "η θέση 0x1388 (5000) είναι στο τέλος ή πέρα από το τέλος του ROM, που έχει 4096 bytes\n"},
      {{"export", rom, "--format", "gb", "--offset", "0x10", "--tiles", "256", "-o", At("a.png")},
       1,
       "από τη θέση 0x10 (16) ως το τέλος του ROM χωρούν 255 πλακίδια της μορφής gb, όχι 256\n"},
      {{"export", rom, "--format", "gb", "--offset", "0", "--tiles", "24", "-o", At("a.bmp")},
       1,
       "τα 24 πλακίδια δεν γεμίζουν σειρές των 16 (μια εικόνα έχει μόνο γεμάτες σειρές): δώστε "
       "--tiles πολλαπλάσιο του 16 ή άλλο --columns\n"},
      {{"import", rom, "--format", "gb", "--offset", "0", "-i", wide, "--columns", "16"},
       1,
       "η εικόνα '" + wide +
           "' (136 × 8 pixels) έχει πλάτος 17 πλακίδια, περισσότερα από τα 16 του --columns\n"},
      {{"import", rom, "--format", "gb", "--offset", "0", "-i", tall},
       1,
       "τα 16 × 17 πλακίδια της μορφής gb της εικόνας '" + tall +
           "', σε σειρές των 16, φτάνουν "
           "πέρα από το τέλος του ROM: από τη θέση 0x0 (0) χρειάζονται 4352 bytes και ως το τέλος υπάρχουν 4096\n"},
      {{"import", rom, "--format", "gb", "--offset", "0", "-i", tiny},
       1,
       "η εικόνα '" + tiny + "' (7 × 30 pixels) δεν έχει ούτε ένα ολόκληρο πλακίδιο 8 × 8\n"},
      {{"import", rom, "--format", "gb", "--offset", "0", "-i", garbage},
       1,
       "το αρχείο '" + garbage +
           "' δεν διαβάζεται ως εικόνα BMP ή PNG (άγνωστη μορφή εικόνας)\n"},
      {{"import", rom, "--format", "gb", "--offset", "0", "-i", ppm},
       1,
       "το αρχείο '" + ppm + "' δεν διαβάζεται ως εικόνα BMP ή PNG (άγνωστη μορφή εικόνας)\n"},
      {{"import", rom, "--format", "gb", "--offset", "0", "-i", truncated},
       1,
       "το αρχείο '" + truncated +
           "' δεν διαβάζεται ως εικόνα BMP ή PNG (το αρχείο τελειώνει πριν από τα pixels της εικόνας)\n"},
      {{"import", rom, "--format", "gb", "--offset", "0", "-i", At("nothing.png")},
       1,
       "το αρχείο '" + At("nothing.png") +
           "' δεν διαβάζεται ως εικόνα BMP ή PNG (" + SystemErrorText(ENOENT) + ")\n"},
      {{"import", rom, "--format", "gb", "--offset", "0", "-i", At("folder.png")},
       1,
       "το αρχείο '" + At("folder.png") +
           "' δεν διαβάζεται ως εικόνα BMP ή PNG (" + SystemErrorText(EISDIR) + ")\n"},
      {{"import", rom, "--format", "gb", "--offset", "0", "-i", empty},
       1,
       "η εικόνα '" + empty + "' δεν έχει pixels\n"},
      {{"import", rom, "--format", "gb", "--offset", "0", "-i", bomb},
       1,
       "η εικόνα '" + bomb + "' είναι πολύ μεγάλη (40000 × 25000 pixels). Μπορεί να έχει έως 33554432 pixels\n"},
      {{"export", missing, "--format", "gb", "--offset", "0", "-o", At("a.png")},
       1,
       "το ROM '" + missing + "' δεν ανοίγει (" + SystemErrorText(ENOENT) + ")\n"},
      {{"import", At("folder.png"), "--format", "gb", "--offset", "0", "-i", wide},
       1,
       "το ROM '" + At("folder.png") + "' δεν ανοίγει (" + SystemErrorText(EISDIR) + ")\n"},
      {{"export", rom, "--format", "gb", "--offset", "0", "--palette", badVrp, "-o", At("a.png")},
       1,
       "η παλέτα '" + badVrp + "' δεν έχει τη σωστή μορφή VRP\n"},
      {{"import", rom, "--format", "gb", "--offset", "0", "--palette", At("none.zst"), "-i", wide},
       1,
       "η παλέτα '" + At("none.zst") + "' δεν ανοίγει (" + SystemErrorText(ENOENT) + ")\n"},
      {{"export", rom, "--format", "gb", "--offset", "0", "--palette", vrp16, "--row", "4", "-o",
        At("a.png")},
       1,
       "η σειρά 4 της παλέτας δεν υπάρχει: με 4 χρώματα ανά σειρά, η παλέτα των 16 χρωμάτων έχει "
       "τις σειρές 0 έως 3\n"},
      {{"export", rom, "--format", "gb", "--offset", "0", "--row", "64", "-o", At("a.png")},
       1,
       "η σειρά 64 της παλέτας δεν υπάρχει: με 4 χρώματα ανά σειρά, η παλέτα των 256 χρωμάτων έχει "
       "τις σειρές 0 έως 63\n"},
      {{"export", sameName, "--format", "gb", "--offset", "0", "-o", sameName},
       1,
       "το αρχείο εξόδου '" + sameName + "' είναι το ίδιο αρχείο με το ROM '" + sameName + "'\n"},
      {{"export", sameName, "--format", "gb", "--offset", "0", "-o",
        (dir.Path() / "." / "tiles.bmp").string()},
       1,
       "το αρχείο εξόδου '" + (dir.Path() / "." / "tiles.bmp").string() +
           "' είναι το ίδιο αρχείο με το ROM '" + sameName + "'\n"},
      {{"export", rom, "--format", "gb", "--offset", "0", "-o", romLink},
       1,
       "το αρχείο εξόδου '" + romLink + "' είναι το ίδιο αρχείο με το ROM '" + rom + "'\n"},
      {{"export", rom, "--format", "gb", "--offset", "0", "--palette", vrp16, "-o", vrpLink},
       1,
       "το αρχείο εξόδου '" + vrpLink + "' είναι το ίδιο αρχείο με την παλέτα '" + vrp16 + "'\n"},
      {{"export", rom, "--format", "gb", "--offset", "0", "-o", At("no/such/folder/a.png")},
       1,
       "τα γραφικά δεν αποθηκεύτηκαν στο αρχείο '" + At("no/such/folder/a.png") +
           "' (" + SystemErrorText(ENOENT) + ")\n"},
      {{"export", rom, "--format", "gb", "--offset", "0", "-o", At("folder.png")},
       1,
       "τα γραφικά δεν αποθηκεύτηκαν στο αρχείο '" + At("folder.png") + "' (" + SystemErrorText(EISDIR) + ")\n"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    // Taken anew for each case, so a write is reported under the command that made it. The cases
    // share one folder, which works only as long as none of them changes it.
    const auto before = test::FolderSnapshot(dir.Path());
    const TilesRun run = Run(c.args);
    EXPECT_EQ(run.ExitCode, c.exitCode);
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.Error, "vorbelle-tiles: " + c.error);
    EXPECT_TRUE(test::FolderSnapshot(dir.Path()) == before) << "something was written";
  }
}

// An image whose save was killed while it was rewritten may be torn: the tool
// imports nothing into it, says which backup holds its old bytes and writes
// nothing; what becomes of them is the user's to decide in the editor.
TEST_F(TilesTool, ImportRefusesAnImageWhoseSaveDidNotFinish) {
  const std::string rom = dir.Write("torn.gb", test::RandomBytes(3 << 20, 21));
  fs::create_hard_link(rom, At("second.gb"));  // rewritten in place
  // The test means nothing unless the save really was cut short, so it stops here if that did not
  // happen.
  ASSERT_TRUE(test::SaveKilledAt(rom, test::RandomBytes(3 << 20, 22), test::On::Target, 2));
  const std::vector<std::string> backups = UnfinishedSaveBackups(rom);
  ASSERT_EQ(backups.size(), 1u);
  const std::string picture = dir.Write("p.bmp", WriteBmp8(RandomPicture(16, 16, 2, 3)));
  // The same command runs twice, first refused and at the end accepted. Only the backup is removed
  // in between, so its presence alone is what holds the import back.
  const Args import{"import", rom, "--format", "gb", "--offset", "0", "-i", picture};
  // Taken after the killed save and the picture, so that what those left behind does not count as
  // written by the tool.
  const auto before = test::FolderSnapshot(dir.Path());
  const TilesRun run = Run(import);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Error, "vorbelle-tiles: μια αποθήκευση του ROM '" + rom +
                           "' δεν τελείωσε, και μπορεί να έχει μείνει μισογραμμένο· τα προηγούμενα περιεχόμενά "
                           "του είναι στο αρχείο '" + backups[0] +
                           "'. Ανοίξτε το ROM με το Vorbelle, που ρωτά αν θα γραφτούν πίσω\n");
  EXPECT_TRUE(test::FolderSnapshot(dir.Path()) == before) << "something was written";
  // An export only reads the image.
  EXPECT_EQ(Run({"export", rom, "--format", "gb", "--offset", "0", "--tiles", "16", "-o", At("out.png")}).ExitCode, 0);
  ASSERT_EQ(RemoveUnfinishedSaveBackup(backups[0]), 0);
  EXPECT_EQ(Run(import).ExitCode, 0);
}

}  // namespace
}  // namespace vorbelle
