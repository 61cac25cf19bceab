// `vorbelle --recover`: the journals of files that are gone, listed with the
// time of their last edit, and removed by name or all at once; the journals
// of files that exist, and those a running view holds, are left alone.

#include "journal/recover_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "image/file_test_support.h"
#include "journal/journal.h"
#include "journal/journal_files.h"
#include "journal/journal_names.h"
#include "journal/journal_test_support.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Zero bytes of the given size with no time set, as no test here looks at the base's time. For 64
// the contents equal what MakeJournals writes into there.gb.
TFileFingerprint BaseOfSize(size_t size) {
  struct stat st {};
  st.st_size = off_t(size);
  return FingerprintOf(st, {0, 0}, Bytes(size, 0));
}

// A journal with one edit, left as a crash leaves it.
void Journal(const std::string& imagePath) {
  TJournal journal(imagePath, BaseOfSize(64));
  ASSERT_TRUE(journal.Append(0, Bytes(8, 1)));
  ASSERT_EQ(journal.Flush(), 0);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RecoverCommand : public ::testing::Test {
 protected:
  test::JournalHome home;
  std::string Image(const std::string& name) const { return (home.Dir().Path() / name).string(); }
  std::string JournalOf(const std::string& name) const { return home.Journals() + "/" + JournalNameFor(Image(name)); }
  std::string AsideOf(const std::string& name) const { return home.Journals() + "/" + AsideNameFor(Image(name)); }

  // gone.gb: a journal and a copy aside; there.gb exists with its journal;
  // lost.nes: a journal; and a file with a broken header.
  void MakeJournals() {
    // The move between the two calls leaves gone.gb with a copy aside as well as a current
    // journal. Whether a file is gone is decided by the disk: there.gb is the one image written,
    // so its journal alone stays out of the listing.
    Journal(Image("gone.gb"));
    ASSERT_EQ(MoveJournalAside(Image("gone.gb")), 0);
    Journal(Image("gone.gb"));
    home.Dir().Write("there.gb", Bytes(64, 0));
    Journal(Image("there.gb"));
    Journal(Image("lost.nes"));
    // Has the form of a journal's name, 16 characters and the suffix, so the listing takes it up,
    // but no header that can be read. The folder exists by now because the journals above made it.
    std::ofstream(home.Journals() + "/0123456789abcdef.journal") << "not a journal";
  }
};

TEST_F(RecoverCommand, ListsTheJournalsOfFilesThatAreGone) {
  // Run before any journal exists, so the folder is not there either; that is an empty answer, not
  // an error.
  EXPECT_EQ(RunRecoverCommand({}).Output,
            "Δεν υπάρχουν μη αποθηκευμένες αλλαγές αρχείων που δεν υπάρχουν πια.\n");
  MakeJournals();
  const TRecoverAnswer answer = RunRecoverCommand({});
  EXPECT_EQ(answer.ExitCode, 0);
  EXPECT_EQ(answer.Error, "");
  const std::string& out = answer.Output;
  EXPECT_TRUE(Has(out, "Μη αποθηκευμένες αλλαγές αρχείων που δεν υπάρχουν πια (" + home.Journals() + "):\n"))
      << out;
  EXPECT_FALSE(Has(out, Image("there.gb")));
  // The time differs from run to run, so its shape is matched and just the rest of the line is
  // captured. The dot stops at the line's end, and the heading and the closing hint do not match.
  const std::regex line("  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  (.*)\n");
  std::vector<std::string> listed;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
    listed.push_back((*it)[1]);
  // The order is checked too: the damaged journal first, then gone.gb before lost.nes, with
  // gone.gb's current journal before its copy aside.
  const std::vector<std::string> expected = {
      home.Journals() + "/0123456789abcdef.journal  (κατεστραμμένο ημερολόγιο, χωρίς αλλαγές)",
      Image("gone.gb"),
      Image("gone.gb") + "  (παραμερισμένες)",
      Image("lost.nes"),
  };
  EXPECT_EQ(listed, expected) << out;
  EXPECT_TRUE(out.ends_with("Αφαίρεση: vorbelle --recover --remove ΑΡΧΕΙΟ... ή vorbelle --recover --all\n"));
}

TEST_F(RecoverCommand, RemovesByNameOnlyWhatIsListed) {
  MakeJournals();
  const TRecoverAnswer gone = RunRecoverCommand({"--remove", Image("gone.gb")});
  EXPECT_EQ(gone.ExitCode, 0);
  EXPECT_EQ(gone.Output, "Αφαιρέθηκαν οι αλλαγές του " + Image("gone.gb") + "\nΑφαιρέθηκαν οι παραμερισμένες αλλαγές του " +
                             Image("gone.gb") + "\n");
  EXPECT_FALSE(fs::exists(JournalOf("gone.gb")));
  EXPECT_FALSE(fs::exists(AsideOf("gone.gb")));

  // A relative name is taken from the current folder.
  const fs::path folder = fs::current_path();
  fs::current_path(home.Dir().Path());
  const TRecoverAnswer relative = RunRecoverCommand({"--remove", "lost.nes"});
  fs::current_path(folder);
  EXPECT_EQ(relative.ExitCode, 0);
  EXPECT_FALSE(fs::exists(JournalOf("lost.nes")));

  struct Case {
    std::string name;
    const char* error;
  };
  // An image that exists keeps its journal, and the message tells the user to open it to recover
  // or discard the edits. A path with no journal is an error too, so a mistyped name does not pass
  // as a removal.
  const Case refused[] = {
      {Image("there.gb"), "' υπάρχει· ανοίξτε το για να ανακτήσετε ή να απορρίψετε τις αλλαγές του\n"},
      {Image("never.gb"), "vorbelle: δεν υπάρχουν μη αποθηκευμένες αλλαγές του '"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const TRecoverAnswer answer = RunRecoverCommand({"--remove", c.name});
    EXPECT_EQ(answer.ExitCode, 1);
    EXPECT_EQ(answer.Output, "");
    EXPECT_TRUE(Has(answer.Error, c.error) && Has(answer.Error, c.name)) << answer.Error;
  }
  EXPECT_TRUE(fs::exists(JournalOf("there.gb")));
}

TEST_F(RecoverCommand, RemovesAllButWhatARunningViewHolds) {
  MakeJournals();
  // open.sms is not on disk, so it counts as gone and is listed; the lock that `held` keeps is
  // what protects it.
  TJournal held(Image("open.sms"), BaseOfSize(64));
  ASSERT_TRUE(held.Append(0, Bytes(4, 1)));
  EXPECT_TRUE(Has(RunRecoverCommand({}).Output, Image("open.sms") + "  (γράφονται τώρα από ανοιχτό Vorbelle)\n"));

  const TRecoverAnswer one = RunRecoverCommand({"--remove", Image("open.sms")});
  EXPECT_EQ(one.ExitCode, 1);
  EXPECT_TRUE(Has(one.Error, "γράφονται τώρα από ανοιχτό Vorbelle")) << one.Error;

  const TRecoverAnswer all = RunRecoverCommand({"--all"});
  // The held journal makes the exit code 1 but does not stop the rest: lost.nes is removed in the
  // same run.
  EXPECT_EQ(all.ExitCode, 1);
  EXPECT_TRUE(Has(all.Error, Image("open.sms"))) << all.Error;
  EXPECT_TRUE(Has(all.Output, "Αφαιρέθηκαν οι αλλαγές του " + Image("lost.nes") + "\n")) << all.Output;
  std::set<std::string> left = test::Entries(home.Journals());
  EXPECT_EQ(left, (std::set<std::string>{JournalNameFor(Image("there.gb")), JournalNameFor(Image("open.sms"))}));

  held.Discard();
  const TRecoverAnswer none = RunRecoverCommand({"--all"});
  // With open.sms discarded, there.gb's journal is what remains, and it does not count. Having
  // nothing to remove is a success.
  EXPECT_EQ(none.ExitCode, 0);
  EXPECT_EQ(none.Output, "Δεν υπάρχουν μη αποθηκευμένες αλλαγές αρχείων που δεν υπάρχουν πια.\n");
}

TEST_F(RecoverCommand, RefusesOtherArgumentsAndAFolderItMustNotUse) {
  // --remove needs a name and --all takes none. Each list has to hold an argument, since the trace
  // prints the first.
  const std::vector<std::string> bad[] = {{"--bogus"}, {"--remove"}, {"--all", "x.gb"}, {"x.gb"}, {"--help"}};
  for (const auto& arguments : bad) {
    SCOPED_TRACE(arguments[0]);
    const TRecoverAnswer answer = RunRecoverCommand(arguments);
    // 2 is for a wrong command line; 1 is for a request understood but not carried out.
    EXPECT_EQ(answer.ExitCode, 2);
    EXPECT_EQ(answer.Output, "");
    EXPECT_TRUE(Has(answer.Error, "το --recover δέχεται μόνο --remove ΑΡΧΕΙΟ... ή --all")) << answer.Error;
  }
  fs::create_directories(home.Journals());
  // Owner 7, group 0 and others 4 + 1 = 5 give the 0705 in the message.
  fs::permissions(home.Journals(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const TRecoverAnswer open = RunRecoverCommand({});
  EXPECT_EQ(open.ExitCode, 1);
  EXPECT_EQ(open.Error, "vorbelle: ο φάκελος " + home.Journals() +
                            " είναι ανοιχτός και σε άλλους χρήστες (δικαιώματα 0705· χρειάζεται 0700)\n");
}

}  // namespace
}  // namespace vorbelle
