// The batch tool's command line: format names, numbers, options and what
// each refused argument list says.

#include "batch/tiles_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/format_names.h"

namespace vorbelle {
namespace {

using Args = std::vector<std::string>;

// Closes each refusal that has a reason. It has no leading newline, so the check in the last test
// puts one between the two.
const std::string kSeeHelp = "Δείτε 'vorbelle-tiles --help'.\n";

// The table is checked in both directions: format to lower-case name, and name to format in lower
// and upper case. A new format needs a row here and a place in the list text below.
TEST(ShortFormatNames, NameEachFormatOnceInAnyCase) {
  const std::pair<const char*, TTileFormat> table[] = {
      {"1bpp", tf1bpp},       {"nes", tfNES},        {"gb", tfGameBoy}, {"vb", tfVirtualBoy},
      {"ngpc", tfNGPC},       {"snes3", tfSNES3bpp}, {"snes", tfSNES},  {"sms", tfSMS},
      {"genesis", tfGenesis}, {"gba", tfGBA},
  };
  for (const auto& [name, format] : table) {
    SCOPED_TRACE(name);
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(ShortFormatName(format), name);
    EXPECT_EQ(FormatOfShortName(name), format);
    std::string upper = name;
    // The cast is needed because toupper is undefined for negative values other than EOF, which a
    // signed char can hold.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FormatOfShortName(upper), format);
  }
  // The order counts as well as the names, because this same text is expected in the refusal of an
  // unknown format and in the usage.
  EXPECT_EQ(std::string(ShortFormatNameList()),
            "1bpp, nes, gb, vb, ngpc, snes3, snes, sms, genesis, gba");
  // The whole text must match: nothing is trimmed ("gb "), a good name with a tail is not enough
  // ("Genesis1"), and the enum's own name is not accepted.
  for (const char* bad : {"", "snes4", "gb ", " gb", "tfGameBoy", "gameboy", "2bpp", "Genesis1"})
    EXPECT_EQ(FormatOfShortName(bad), std::nullopt) << "'" << bad << "'";
}

// Accepted values run from 0 to 2147483647, the largest 32-bit signed integer. Anything else gives
// an empty optional, so a caller can tell a bad number from a real 0.
TEST(ReadTilesNumber, TakesDecimalAndZeroXHexOnly) {
  // Leading zeros are allowed in both notations, and both the x and the hex digits may be in
  // either case: 0X1a2B is 6699.
  const std::pair<const char*, int64_t> good[] = {
      {"0", 0},
      {"4096", 4096},
      {"007", 7},
      {"0x0", 0},
      {"0x1000", 4096},
      {"0X1a2B", 0x1A2B},
      {"0x00ff", 255},
      {"2147483647", 2147483647},
      {"0x7FFFFFFF", 2147483647},
  };
  for (const auto& [text, value] : good) EXPECT_EQ(ReadTilesNumber(text), value) << text;
  // A sign, a leading space or trailing text, which strtol would let through, must be refused
  // here. 2147483648 and 0x80000000 are the same value, one past the limit, and the long row of
  // nines does not fit even 64 bits, so it must not wrap round to something valid.
  for (const char* bad :
       {"", "0x", "x10", "-1", "+5", " 5", "5 ", "12k", "1e3", "0x1G", "1_000", "2147483648",
        "0x80000000", "99999999999999999999999", "0b101", "$100", "1000h", "0x-1"})
    EXPECT_EQ(ReadTilesNumber(bad), std::nullopt) << "'" << bad << "'";
}

// Three command lines cover the spellings: values as separate arguments, values after "=", and
// names that begin with a dash.
TEST(ReadTilesCommandLine, ReadsEachOptionInEitherSpellingAndAnyOrder) {
  // The output name ends in .PNG, so the check of the ending ignores case while the name itself is
  // kept as typed.
  TilesCommandLine line = ReadTilesCommandLine(
      Args{"export", "game.gb", "--format", "gb", "--offset", "0x4000", "-o", "out.PNG"});
  ASSERT_TRUE(line.Run) << line.Error;
  EXPECT_EQ(line.ExitCode, 0);
  EXPECT_TRUE(line.Output.empty());
  EXPECT_TRUE(line.Error.empty());
  // Tiles and Columns stay empty when not given, which keeps "not given" apart from any number.
  // Row has a plain default of 0, and an empty Palette means that none was named.
  TilesOptions o = line.Options;
  EXPECT_EQ(o.Command, TilesCommand::Export);
  EXPECT_EQ(o.Image, "game.gb");
  EXPECT_EQ(o.Format, tfGameBoy);
  EXPECT_EQ(o.Offset, 0x4000);
  EXPECT_EQ(o.Tiles, std::nullopt);
  EXPECT_EQ(o.Columns, std::nullopt);
  EXPECT_EQ(o.Palette, "");
  EXPECT_EQ(o.Row, 0);
  EXPECT_EQ(o.Output, "out.PNG");

  // Both spellings are mixed in one line and the image comes last, so options may stand before it.
  // The offset 100 has no 0x and is read as decimal.
  line = ReadTilesCommandLine(Args{"export", "--row=3", "--tiles=512", "--palette", "p.zst", "-o",
                                   "x.bmp", "--columns", "32", "--offset=100", "--format=SNES3",
                                   "rom.sfc"});
  ASSERT_TRUE(line.Run) << line.Error;
  o = line.Options;
  EXPECT_EQ(o.Image, "rom.sfc");
  EXPECT_EQ(o.Format, tfSNES3bpp);
  EXPECT_EQ(o.Offset, 100);
  EXPECT_EQ(o.Tiles, 512);
  EXPECT_EQ(o.Columns, 32);
  EXPECT_EQ(o.Palette, "p.zst");
  EXPECT_EQ(o.Row, 3);
  EXPECT_EQ(o.Output, "x.bmp");

  line = ReadTilesCommandLine(
      Args{"import", "--format", "genesis", "--offset", "0", "-i", "tiles.png", "--", "-rom.bin"});
  ASSERT_TRUE(line.Run) << line.Error;
  o = line.Options;
  EXPECT_EQ(o.Command, TilesCommand::Import);
  // The leading dash is accepted only because "--" stands before the name; without it the argument
  // would be read as an option.
  EXPECT_EQ(o.Image, "-rom.bin");
  EXPECT_EQ(o.Input, "tiles.png");
  EXPECT_EQ(o.Format, tfGenesis);
  // A lone "-" is a name, and an option's value may start with '-'.
  line = ReadTilesCommandLine(
      Args{"import", "-", "--format", "nes", "--offset", "16", "-i", "-x.bmp"});
  ASSERT_TRUE(line.Run) << line.Error;
  EXPECT_EQ(line.Options.Image, "-");
  EXPECT_EQ(line.Options.Input, "-x.bmp");
}

// Compressed is an optional too: empty unless --compressed is given, for export and find alike.
// Its type names are read in any case, as LZ77 shows.
TEST(ReadTilesCommandLine, ReadsACompressedStreamAndFind) {
  TilesCommandLine line = ReadTilesCommandLine(Args{"export", "g.gba", "--format", "gba",
                                                    "--offset", "0x400", "--compressed", "LZ77",
                                                    "-o", "t.png"});
  ASSERT_TRUE(line.Run) << line.Error;
  EXPECT_EQ(line.Options.Compressed, CompressionType::Lz77);
  line = ReadTilesCommandLine(Args{"import", "g.gba", "--format", "gba", "--offset", "0x400",
                                   "--compressed=huffman4", "-i", "t.png"});
  ASSERT_TRUE(line.Run) << line.Error;
  EXPECT_EQ(line.Options.Compressed, CompressionType::Huffman4);
  // diff16 is accepted here because export only reads the stream; the refusal table below has
  // import turning the diff types down.
  line = ReadTilesCommandLine(Args{"export", "g.gba", "--format", "gba", "--offset", "0", "-o",
                                   "t.png", "--compressed", "diff16"});
  ASSERT_TRUE(line.Run) << line.Error;
  EXPECT_EQ(line.Options.Compressed, CompressionType::Difference16);
  line = ReadTilesCommandLine(Args{"export", "g.gba", "--format", "gba", "--offset", "0", "-o",
                                   "t.png"});
  ASSERT_TRUE(line.Run) << line.Error;
  EXPECT_EQ(line.Options.Compressed, std::nullopt);

  // find: the format the image opens in unless one is given.
  const std::pair<Args, TTileFormat> finds[] = {
      {{"find", "g.gba"}, tfGBA},
      {{"find", "g.GB"}, tfGameBoy},
      {{"find", "g.bin"}, tf1bpp},
      {{"find", "g.gba", "--format", "nes"}, tfNES},
      {{"find", "--format=snes", "--", "-g.gba"}, tfSNES},
  };
  // Without --format the ending of the image decides, in any case: g.GB gives tfGameBoy, while
  // .bin falls back to tf1bpp. A given format beats the ending, so g.gba with nes is tfNES.
  for (const auto& [args, format] : finds) {
    SCOPED_TRACE(args[1]);
    line = ReadTilesCommandLine(args);
    // find runs with just an image; --offset and -o, which export requires, are refused for it in
    // the table below.
    ASSERT_TRUE(line.Run) << line.Error;
    EXPECT_EQ(line.Options.Command, TilesCommand::Find);
    EXPECT_EQ(line.Options.Format, format);
    EXPECT_EQ(line.Options.Compressed, std::nullopt);
  }
  line = ReadTilesCommandLine(Args{"find", "g.gba", "--compressed", "rle"});
  ASSERT_TRUE(line.Run) << line.Error;
  EXPECT_EQ(line.Options.Compressed, CompressionType::RunLength);
}

TEST(ReadTilesCommandLine, HelpAnywhereBeforeTheNamesPrintsTheUsage) {
  // The rows hold a missing image, a bad format and an unknown command. None may be reported
  // first, so --help has to be found before the other arguments are judged.
  for (const Args& args :
       {Args{"--help"}, Args{"export", "--help"}, Args{"import", "x", "--format", "bad", "--help"},
        Args{"frobnicate", "--help"}}) {
    const TilesCommandLine line = ReadTilesCommandLine(args);
    // Run is false although nothing went wrong: it says whether there is a command to carry out,
    // and ExitCode tells help (0) from a refusal (2).
    EXPECT_FALSE(line.Run);
    EXPECT_EQ(line.ExitCode, 0);
    EXPECT_EQ(line.Output, TilesUsageText());
    EXPECT_TRUE(line.Error.empty());
  }
  // After "--" it is the image's name.
  const TilesCommandLine named = ReadTilesCommandLine(
      Args{"export", "--format", "gb", "--offset", "0", "-o", "a.bmp", "--", "--help"});
  ASSERT_TRUE(named.Run) << named.Error;
  // "--" ends the search for help as well, so a file with this name can still be opened.
  EXPECT_EQ(named.Options.Image, "--help");
  // Without arguments the usage goes to standard error, as a refusal.
  const TilesCommandLine none = ReadTilesCommandLine(Args{});
  EXPECT_FALSE(none.Run);
  EXPECT_EQ(none.ExitCode, 2);
  EXPECT_TRUE(none.Output.empty());
  // The full usage stands alone here, with no program prefix and no hint line, unlike the refusals
  // that give a reason.
  EXPECT_EQ(none.Error, TilesUsageText());
}

// Looks for exact pieces of the text, spacing and line break included, so rewording or realigning
// the usage means changing these pieces as well.
TEST(ReadTilesCommandLine, TheUsageNamesEveryOptionAndFormat) {
  const std::string usage = TilesUsageText();
  for (const char* part :
       {"vorbelle-tiles export ROM --format ΜΟΡΦΗ --offset N [--tiles N] [--columns N]",
        "vorbelle-tiles import ROM --format ΜΟΡΦΗ --offset N -i ΓΡΑΦΙΚΑ [--columns N]",
        "[--palette ΠΑΛΕΤΑ] [--row N] [--compressed ΤΥΠΟΣ]", "-o ΓΡΑΦΙΚΑ.png|ΓΡΑΦΙΚΑ.bmp",
        "vorbelle-tiles find ROM [--format ΜΟΡΦΗ] [--compressed ΤΥΠΟΣ]",
        "--compressed ΤΥΠΟΣ\n                    lz77, rle, huffman4, huffman8, diff8, diff16.",
        "--help",
        "1bpp, nes, gb, vb, ngpc, snes3, snes, sms, genesis, gba", "export: 16 αν δεν δοθεί",
        "0x1000", "33554432 pixels"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
}

// Each row is refused by the parser alone, so r.gb and the other names need not exist. Since the
// whole message is compared, exactly one reason may be reported per command line.
TEST(ReadTilesCommandLine, RefusesEachBadArgumentWithItsReason) {
  // Complete and valid by itself, so whatever a row appends is the only thing wrong with it. Rows
  // that drop or change one of these options are written out in full, because appending it again
  // would be refused as given twice.
  const Args exportBase = {"export", "r.gb", "--format", "gb", "--offset", "0", "-o", "a.png"};
  // The first list is taken by value, so appending leaves exportBase unchanged for the other rows.
  const auto with = [](Args args, const Args& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::string number = " θέλει αριθμό από ";
  // Ends with an opening quote; each row adds the value as typed and the closing quote. For
  // --offset 12k the message thus ends in 12k between quotes, and for an empty value in two
  // quotes.
  const std::string numberTail = ", δεκαδικό (4096) ή δεκαεξαδικό με 0x (0x1000), όχι '";
  struct Case {
    Args args;
    std::string reason;
  };
  // Some pairs draw fine lines. "--zoom=2" is reported by the name before "=", but "-o=b.png"
  // whole, since short options take no "=". An option of another command gets a different message
  // from an unknown one. A repeat counts even when the spellings differ. --tiles and --columns
  // start at 1, --offset and --row at 0. The output "png" fails for want of a dot. The diff
  // refusal repeats the type as typed, DIFF16 included.
  const Case cases[] = {
      {{"convert", "r.gb"}, "άγνωστη εντολή 'convert'· οι εντολές είναι export, import, find, patch και apply"},
      {{"--format", "gb"}, "άγνωστη εντολή '--format'· οι εντολές είναι export, import, find, patch και apply"},
      {{"export", "r.gb", "--format", "snes4", "--offset", "0", "-o", "a.png"},
       "άγνωστη μορφή 'snes4'· οι μορφές είναι 1bpp, nes, gb, vb, ngpc, snes3, snes, sms, genesis, gba"},
      {with(exportBase, {"--zoom", "2"}), "άγνωστη επιλογή '--zoom'"},
      {with(exportBase, {"--zoom=2"}), "άγνωστη επιλογή '--zoom'"},
      {with(exportBase, {"-x"}), "άγνωστη επιλογή '-x'"},
      {with(exportBase, {"-o=b.png"}), "άγνωστη επιλογή '-o=b.png'"},
      {with(exportBase, {"-i", "p.png"}), "η επιλογή -i δεν ισχύει για την εντολή export"},
      {{"import", "r.gb", "--format", "gb", "--offset", "0", "-i", "p.png", "--tiles", "4"},
       "η επιλογή --tiles δεν ισχύει για την εντολή import"},
      {{"import", "r.gb", "--format", "gb", "--offset", "0", "-i", "p.png", "-o", "q.png"},
       "η επιλογή -o δεν ισχύει για την εντολή import"},
      {with(exportBase, {"--offset", "4"}), "η επιλογή --offset δόθηκε δύο φορές"},
      {with(exportBase, {"--format=nes"}), "η επιλογή --format δόθηκε δύο φορές"},
      {with(exportBase, {"--tiles"}), "η επιλογή --tiles θέλει τιμή"},
      {{"export", "r.gb", "--format", "gb", "-o", "a.png", "--offset"},
       "η επιλογή --offset θέλει τιμή"},
      {with(exportBase, {"other.gb"}),
       "περιττό όρισμα 'other.gb'· η export δουλεύει σε ένα αρχείο ROM"},
      {{"export", "", "--format", "gb", "--offset", "0", "-o", "a.png"},
       "το όνομα του αρχείου ROM είναι κενό"},
      {{"export", "--format", "gb", "--offset", "0", "-o", "a.png"},
       "λείπει το αρχείο ROM της εντολής export"},
      {{"export", "r.gb", "--offset", "0", "-o", "a.png"},
       "λείπει η επιλογή --format της εντολής export"},
      {{"export", "r.gb", "--format", "gb", "-o", "a.png"},
       "λείπει η επιλογή --offset της εντολής export"},
      {{"export", "r.gb", "--format", "gb", "--offset", "0"},
       "λείπει η επιλογή -o της εντολής export"},
      {{"import", "r.gb", "--format", "gb", "--offset", "0"},
       "λείπει η επιλογή -i της εντολής import"},
      {{"import", "r.gb", "--offset", "0", "-i", "p.png"},
       "λείπει η επιλογή --format της εντολής import"},
      {{"export", "r.gb", "--format", "gb", "--offset", "12k", "-o", "a.png"},
       "το --offset" + number + "0 έως 2147483647" + numberTail + "12k'"},
      {{"export", "r.gb", "--format", "gb", "--offset", "-16", "-o", "a.png"},
       "το --offset" + number + "0 έως 2147483647" + numberTail + "-16'"},
      {{"export", "r.gb", "--format", "gb", "--offset=", "-o", "a.png"},
       "το --offset" + number + "0 έως 2147483647" + numberTail + "'"},
      {{"export", "r.gb", "--format", "gb", "--offset", "0x80000000", "-o", "a.png"},
       "το --offset" + number + "0 έως 2147483647" + numberTail + "0x80000000'"},
      {with(exportBase, {"--tiles", "0"}),
       "το --tiles" + number + "1 έως 2147483647" + numberTail + "0'"},
      {with(exportBase, {"--tiles", "0x"}),
       "το --tiles" + number + "1 έως 2147483647" + numberTail + "0x'"},
      {with(exportBase, {"--columns", "0"}),
       "το --columns" + number + "1 έως 2147483647" + numberTail + "0'"},
      {with(exportBase, {"--columns", "sixteen"}),
       "το --columns" + number + "1 έως 2147483647" + numberTail + "sixteen'"},
      {with(exportBase, {"--row", "1.5"}),
       "το --row" + number + "0 έως 2147483647" + numberTail + "1.5'"},
      {{"export", "r.gb", "--format", "gb", "--offset", "0", "-o", "a.jpg"},
       "το αρχείο εξόδου 'a.jpg' πρέπει να τελειώνει σε .png ή .bmp"},
      {{"export", "r.gb", "--format", "gb", "--offset", "0", "-o", "png"},
       "το αρχείο εξόδου 'png' πρέπει να τελειώνει σε .png ή .bmp"},
      {{"export", "r.gb", "--format", "gb", "--offset", "0", "-o", ""},
       "το -o θέλει όνομα αρχείου"},
      {{"import", "r.gb", "--format", "gb", "--offset", "0", "-i", ""},
       "το -i θέλει όνομα αρχείου"},
      {with(exportBase, {"--palette="}), "το --palette θέλει όνομα αρχείου"},
      {with(exportBase, {"--compressed", "lzss"}),
       "άγνωστος τύπος συμπίεσης 'lzss'· οι τύποι είναι lz77, rle, huffman4, huffman8, diff8, diff16"},
      {with(exportBase, {"--compressed", "lz77", "--compressed=rle"}),
       "η επιλογή --compressed δόθηκε δύο φορές"},
      {{"import", "r.gb", "--format", "gb", "--offset", "0", "-i", "p.png", "--compressed", "diff8"},
       "το import δεν γράφει diff8: τα φίλτρα διαφορών μόνο διαβάζονται"},
      {{"import", "r.gb", "--format", "gb", "--offset", "0", "-i", "p.png", "--compressed=DIFF16"},
       "το import δεν γράφει DIFF16: τα φίλτρα διαφορών μόνο διαβάζονται"},
      {{"find", "r.gb", "--offset", "0"}, "η επιλογή --offset δεν ισχύει για την εντολή find"},
      {{"find", "r.gb", "-o", "a.png"}, "η επιλογή -o δεν ισχύει για την εντολή find"},
      {{"find", "r.gb", "--palette", "p.vrp"}, "η επιλογή --palette δεν ισχύει για την εντολή find"},
      {{"find", "--format", "gb"}, "λείπει το αρχείο ROM της εντολής find"},
      {{"find", "r.gb", "s.gb"}, "περιττό όρισμα 's.gb'· η find δουλεύει σε ένα αρχείο ROM"},
  };
  for (const Case& c : cases) {
    std::string joined;
    // The brackets keep an empty argument visible in the trace, where it shows as [].
    for (const std::string& a : c.args) joined += "[" + a + "] ";
    SCOPED_TRACE(joined);
    const TilesCommandLine line = ReadTilesCommandLine(c.args);
    EXPECT_FALSE(line.Run);
    EXPECT_EQ(line.ExitCode, 2);
    EXPECT_TRUE(line.Output.empty());
    // Exact comparison, so the program name, the reason and the hint must all be there, in this
    // order, with nothing added.
    EXPECT_EQ(line.Error, "vorbelle-tiles: " + c.reason + "\n" + kSeeHelp);
  }
}

}  // namespace
}  // namespace vorbelle
