// vorbelle-tiles patch and apply through the tool's own entry point, on
// copies of real images: a patch of an edited image applied to a pristine
// copy gives the edited image, and every refusal says why and writes nothing.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/patch_command.h"
#include "batch/tiles_command.h"
#include "image/system_error.h"
#include "patch/bps_patch.h"
#include "patch/patch_kind.h"
#include "patch/patch_test_support.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
using test::operator+;

// gtest builds a new fixture object for each test, so every test works with its own dir. The cases
// inside one test share it and reuse file names, which matters wherever a test expects a file to
// be absent.
class PatchTool : public testing::Test {
 protected:
  // The list starts at the command word, with no program name before it. The result carries the
  // exit code and the text for both output streams, so a test can check them without starting a
  // process.
  TilesRun Run(const Args& args) { return RunTilesCommandLine(args); }
  // Only joins the name to the folder and creates nothing, so it can also name a file that must be
  // missing or must not appear.
  std::string At(const std::string& name) const { return (dir.Path() / name).string(); }
  test::TempDir dir;
};

TEST_F(PatchTool, APatchOfARealImageAppliedToAPristineCopyGivesTheEditedImage) {
  struct Case {
    const char* file;
    const char* patch;
  };
  // Each image goes through both patch kinds. The endings differ in letter case (.ips, .IPS, .Ips,
  // .BPS), so the kind must be chosen from the name without regard to case.
  const Case cases[] = {
      {"gb/m3_bgp_change.gb", "fix.ips"}, {"gb/m3_bgp_change.gb", "fix.BPS"},
      {"nes/nes15-NTSC.nes", "fix.IPS"},  {"nes/nes15-NTSC.nes", "fix.bps"},
      {"vb/output.vb", "fix.ips"},        {"vb/output.vb", "fix.bps"},
      {"ngp/SAMPLE_LLVM.ngp", "fix.Ips"}, {"ngp/SAMPLE_LLVM.ngp", "fix.bps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.patch);
    const fs::path source = test::FixturePath(c.file);
    // GTEST_SKIP returns from the whole test, so the first image not found also ends the cases
    // after it.
    if (source.empty()) GTEST_SKIP() << "the folder of real images is absent";
    const Bytes original = test::ReadFileBytes(source);
    // Guards the fixed offsets below. With at least 0x2001 bytes the last edit lands at 0x1FFE or
    // later, past the cleared range 0x1800 to 0x180F, so the three edits cannot overlap.
    ASSERT_GT(original.size(), 0x2000u);
    const std::string ext = source.extension().string();
    // Three tiles edited: one by a stroke, one cleared, one near the end.
    Bytes edited = original;
    // XOR with a non-zero mask changes the byte whatever the image holds there, so the two files
    // are sure to differ. Clearing bytes would not promise that, since they may already be zero.
    edited[0x1234] ^= 0x18;
    std::fill_n(edited.begin() + 0x1800, 16, 0x00);
    edited[edited.size() - 3] ^= 0xFF;
    const std::string before = dir.Write("game" + ext, original);
    const std::string after = dir.Write("edited" + ext, edited);

    // Names such as fix.ips and fix.bps come back for later images, so patch must replace a patch
    // left by an earlier case; a stale one would fail the comparisons below.
    TilesRun run = Run({"patch", before, after, "-o", At(c.patch)});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.Error, "");
    EXPECT_TRUE(test::ReadFileBytes(before) == original);
    EXPECT_TRUE(test::ReadFileBytes(after) == edited);
    // Kept in memory for two uses: the reader below decodes it, and the last check of the loop
    // compares it with the file to show that apply left the patch alone.
    const Bytes patch = test::ReadFileBytes(At(c.patch));
    // Any applier reads the same edits from it.
    if (PatchKindOfName(c.patch) == PatchKind::Ips) {
      const auto read = test::ReadIps(patch, original);
      // Must be an ASSERT, because the next line dereferences the result.
      ASSERT_TRUE(read);
      EXPECT_TRUE(read->Result == edited);
    } else {
      const auto read = test::ReadBps(patch, original);
      ASSERT_TRUE(read);
      EXPECT_TRUE(read->Result == edited);
    }

    // A separate copy under its own name, so apply works from unedited bytes and the check on it
    // afterwards shows that the source was not patched in place.
    const std::string pristine = dir.Write("pristine" + ext, original);
    const std::string out = At("out" + ext);
    run = Run({"apply", At(c.patch), pristine, "-o", out});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.Error, "");
    // Byte for byte: no header fix is made on the way.
    EXPECT_TRUE(test::ReadFileBytes(out) == edited);
    EXPECT_TRUE(test::ReadFileBytes(pristine) == original);
    EXPECT_TRUE(test::ReadFileBytes(At(c.patch)) == patch);
  }
}

// Only the parser runs here, so none of these files has to exist. The two names fill different
// fields per command: Image then Modified for patch, Patch then Image for apply.
TEST_F(PatchTool, ReadsTheFilesInTheirOrderAndAfterDashDash) {
  TilesCommandLine line = ReadTilesCommandLine(Args{"patch", "-o", "x.bps", "a.gb", "b.gb"});
  ASSERT_TRUE(line.Run) << line.Error;
  EXPECT_EQ(line.Options.Command, TilesCommand::Patch);
  EXPECT_EQ(line.Options.Image, "a.gb");
  EXPECT_EQ(line.Options.Modified, "b.gb");
  EXPECT_EQ(line.Options.Output, "x.bps");
  // -o takes the next argument as its value even though it starts with a dash. After "--" nothing
  // is an option any more, so "-p.ips" is the patch and the final "-o" is the image.
  line = ReadTilesCommandLine(Args{"apply", "-o", "-new.gb", "--", "-p.ips", "-o"});
  ASSERT_TRUE(line.Run) << line.Error;
  EXPECT_EQ(line.Options.Command, TilesCommand::Apply);
  EXPECT_EQ(line.Options.Patch, "-p.ips");
  EXPECT_EQ(line.Options.Image, "-o");
  EXPECT_EQ(line.Options.Output, "-new.gb");
  // Help wins both when the files and -o are missing and when the command is already complete.
  for (const Args& args : {Args{"patch", "--help"}, Args{"apply", "a", "b", "-o", "c", "--help"}}) {
    line = ReadTilesCommandLine(args);
    EXPECT_FALSE(line.Run);
    EXPECT_EQ(line.ExitCode, 0);
    EXPECT_EQ(line.Output, TilesUsageText());
  }
  for (const char* part :
       {"vorbelle-tiles patch ΑΡΧΙΚΟ ΑΛΛΑΓΜΕΝΟ -o ΔΙΟΡΘΩΣΗ.ips|ΔΙΟΡΘΩΣΗ.bps\n",
        "vorbelle-tiles apply ΔΙΟΡΘΩΣΗ ΑΡΧΙΚΟ -o ΝΕΟ\n", "\npatch   ", "\napply   "})
    EXPECT_NE(TilesUsageText().find(part), std::string::npos) << part;
}

// All rows share one folder. That works because no row may write: the files prepared here stay as
// they are for the rows that follow.
TEST_F(PatchTool, EveryRefusalSaysWhyAndWritesNothing) {
  const Bytes original = test::RandomBytes(0x1000, 1);
  Bytes edited = original;
  // One flipped bit and the same size, so when other.gb is refused as the source of fix.bps, only
  // the CRC-32 can tell it from rom.gb.
  edited[0x100] ^= 1;
  const std::string rom = dir.Write("rom.gb", original);
  const std::string other = dir.Write("other.gb", edited);
  const std::string bps = dir.Write("fix.bps", MakeBpsPatch(original, edited).Bytes);
  const std::string flippedBps = [&] {
    Bytes b = test::ReadFileBytes(bps);
    // Offset 6 lies behind the four-byte BPS1 mark, so the file is still recognised as BPS and it
    // is the checksum that refuses it.
    b[6] ^= 1;
    return dir.Write("flipped.bps", b);
  }();
  // One IPS record at offset 1 (0,0,1) that announces 4 bytes (0,4) but carries a single 'a', with
  // no end mark after it.
  const std::string cutIps = dir.Write("cut.ips", test::B("PATCH") + Bytes{0, 0, 1, 0, 4, 'a'});
  // Has the .ips ending but not the PATCH mark, so apply must judge a patch by its contents.
  const std::string notPatch = dir.Write("notes.ips", test::B("hello"));
  // A folder with a valid patch ending passes the name check and fails only when opened, as input
  // in one row and as output in another.
  fs::create_directory(At("folder.ips"));
  const std::string see = "\nΔείτε 'vorbelle-tiles --help'.\n";
  // The same file as rom.gb in another spelling, which a plain comparison of the two strings would
  // miss.
  const std::string sameDot = (dir.Path() / "." / "rom.gb").string();

  struct Case {
    Args args;
    // 2 for arguments refused by the parser, 1 for a failure met while working with the files.
    int exitCode;
    std::string error;
  };
  // Some rows break two rules and so fix which is reported: apply with one file and no -o
  // complains about the files, and patch writing onto its own ROM is refused for the ending, with
  // code 2, before the same-file check.
  const Case cases[] = {
      {{"patch", rom, "-o", At("p.ips")},
       2,
       "η patch θέλει δύο αρχεία, ΑΡΧΙΚΟ και ΑΛΛΑΓΜΕΝΟ" + see},
      {{"apply", bps}, 2, "η apply θέλει δύο αρχεία, ΔΙΟΡΘΩΣΗ και ΑΡΧΙΚΟ" + see},
      {{"patch", rom, other, At("x"), "-o", At("p.ips")},
       2,
       "περιττό όρισμα '" + At("x") + "'· η patch δουλεύει σε δύο αρχεία, ΑΡΧΙΚΟ και ΑΛΛΑΓΜΕΝΟ" +
           see},
      {{"patch", rom, other}, 2, "λείπει η επιλογή -o της εντολής patch" + see},
      {{"patch", rom, other, "-o", At("p.png")},
       2,
       "το αρχείο εξόδου '" + At("p.png") + "' πρέπει να τελειώνει σε .ips ή .bps" + see},
      {{"patch", rom, other, "-o", At("p.ips"), "-o", At("q.ips")},
       2,
       "η επιλογή -o δόθηκε δύο φορές" + see},
      {{"apply", bps, rom, "-o"}, 2, "η επιλογή -o θέλει τιμή" + see},
      {{"apply", bps, rom, "-o", ""}, 2, "το -o θέλει όνομα αρχείου" + see},
      {{"apply", bps, "", "-o", At("n.gb")}, 2, "το όνομα ενός αρχείου της apply είναι κενό" + see},
      {{"patch", rom, other, "--format", "gb", "-o", At("p.ips")},
       2,
       "η εντολή patch δέχεται μόνο την επιλογή -o, όχι την '--format'" + see},
      {{"patch", rom, other, "-o", rom},
       2,
       "το αρχείο εξόδου '" + rom + "' πρέπει να τελειώνει σε .ips ή .bps" + see},
      {{"apply", bps, rom, "-o", sameDot},
       1,
       "το αρχείο εξόδου '" + sameDot + "' είναι το ίδιο με το αρχείο εισόδου '" + rom + "'"},
      {{"apply", bps, rom, "-o", bps},
       1,
       "το αρχείο εξόδου '" + bps + "' είναι το ίδιο με το αρχείο εισόδου '" + bps + "'"},
      {{"patch", At("missing.gb"), other, "-o", At("p.ips")},
       1,
       "το ROM '" + At("missing.gb") + "' δεν ανοίγει (" + SystemErrorText(ENOENT) + ")"},
      {{"patch", rom, At("folder.ips"), "-o", At("p.ips")},
       1,
       "το ROM '" + At("folder.ips") + "' δεν ανοίγει (" + SystemErrorText(EISDIR) + ")"},
      {{"apply", At("missing.bps"), rom, "-o", At("n.gb")},
       1,
       "το αρχείο διόρθωσης '" + At("missing.bps") + "' δεν ανοίγει (" + SystemErrorText(ENOENT) +
           ")"},
      {{"apply", bps, At("missing.gb"), "-o", At("n.gb")},
       1,
       "το ROM '" + At("missing.gb") + "' δεν ανοίγει (" + SystemErrorText(ENOENT) + ")"},
      {{"apply", notPatch, rom, "-o", At("n.gb")},
       1,
       "το αρχείο '" + notPatch + "' δεν είναι διόρθωση IPS ή BPS"},
      {{"apply", cutIps, rom, "-o", At("n.gb")},
       1,
       "η διόρθωση '" + cutIps + "' είναι κομμένη ή χαλασμένη"},
      {{"apply", flippedBps, rom, "-o", At("n.gb")},
       1,
       "η διόρθωση '" + flippedBps +
           "' είναι χαλασμένη: το CRC-32 της δεν ταιριάζει με τα bytes της"},
      {{"apply", bps, other, "-o", At("n.gb")},
       1,
       "η διόρθωση '" + bps + "' φτιάχτηκε για άλλο αρχείο, όχι για το '" + other +
           "': το μέγεθος ή το CRC-32 του δεν είναι αυτά που περιμένει"},
      {{"patch", rom, other, "-o", At("folder.ips")},
       1,
       "η διόρθωση δεν αποθηκεύτηκε στο αρχείο '" + At("folder.ips") + "' (" +
           SystemErrorText(EISDIR) + ")"},
      {{"apply", bps, rom, "-o", At("no/such/folder/n.gb")},
       1,
       "το νέο ROM δεν αποθηκεύτηκε στο αρχείο '" + At("no/such/folder/n.gb") + "' (" +
           SystemErrorText(ENOENT) + ")"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    // Taken anew for each row, so a stray or half-written file is blamed on the row that left it.
    const auto before = test::FolderSnapshot(dir.Path());
    const TilesRun run = Run(c.args);
    EXPECT_EQ(run.ExitCode, c.exitCode);
    EXPECT_EQ(run.Output, "");
    // The rows with code 2 already end in a newline through the help hint; those with code 1 have
    // none, so it is added here.
    EXPECT_EQ(run.Error, "vorbelle-tiles: " + c.error + (c.exitCode == 1 ? "\n" : ""));
    EXPECT_TRUE(test::FolderSnapshot(dir.Path()) == before) << "something was written";
  }
}

TEST_F(PatchTool, AnIpsPatchPast16MiBIsRefusedWithItsReason) {
  // 16 bytes longer than 16 MiB (0x1000000). IPS stores an offset in three bytes, so 0xFFFFFF is
  // the highest it can name.
  const std::string big = dir.Write("big.bin", Bytes(0x1000010, 0));
  Bytes changed(0x1000010, 0);
  // The only difference lies 8 bytes past the limit, out of reach of an IPS record.
  changed[0x1000008] = 1;
  const std::string bigChanged = dir.Write("changed.bin", changed);
  // Exactly 16 MiB and equal to big as far as it goes, so only the length differs. An IPS patch
  // would have to store the new length 0x1000000, one more than three bytes hold.
  const std::string bigCut = dir.Write("cut.bin", Bytes(0x1000000, 0));
  struct Case {
    std::string modified;
    std::string error;
  };
  const Case cases[] = {
      {bigChanged, "το '" + bigChanged + "' διαφέρει από το '" + big +
                       "' και μετά τα πρώτα 16777216 bytes (16 MiB), όπου μια διόρθωση IPS δεν "
                       "φτάνει: γράψτε μια διόρθωση .bps\n"},
      {bigCut, "το '" + bigCut + "' είναι μικρότερο από το '" + big +
                   "' αλλά έχει 16777216 bytes· μια διόρθωση IPS κόβει ένα αρχείο μόνο σε λιγότερα "
                   "από 16777216 bytes: γράψτε μια διόρθωση .bps\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modified);
    TilesRun run = Run({"patch", big, c.modified, "-o", At("p.ips")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Error, "vorbelle-tiles: " + c.error);
    // Holds on the second pass too, as neither case may create p.ips.
    EXPECT_FALSE(fs::exists(At("p.ips")));
    // A BPS patch has no such limit.
    run = Run({"patch", big, c.modified, "-o", At("p.bps")});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    run = Run({"apply", At("p.bps"), big, "-o", At("n.bin")});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    // For cut.bin this also proves the length: the result must be 16 bytes shorter than the
    // source.
    EXPECT_TRUE(test::ReadFileBytes(At("n.bin")) == test::ReadFileBytes(c.modified));
  }
}

}  // namespace
}  // namespace vorbelle
