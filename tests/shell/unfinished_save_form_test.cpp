// A save killed while it rewrote its file in place leaves the file torn and
// the old bytes whole in a backup: opening the file asks whether they go
// back, and no save removes the backup before the user has said so.

#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "image/file_test_support.h"
#include "image/save_file.h"
#include "shell/main_form.h"
#include "support/killed_save.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using test::FormsTest;
using test::Scripted;
using Bytes = std::vector<uint8_t>;

QString Question(const QString& file, const QString& backup) {
  return QStringLiteral("Μια αποθήκευση του αρχείου '%1' δεν τελείωσε, και το αρχείο μπορεί να έχει μείνει "
                        "μισογραμμένο. Τα προηγούμενα περιεχόμενά του φυλάχτηκαν ολόκληρα στο αρχείο '%2'.\n"
                        "Να γραφτούν πίσω στο αρχείο;\n"
                        "(Όχι: το αρχείο μένει όπως είναι, και το '%2' κρατιέται.)")
      .arg(file, backup);
}

class UnfinishedSaveForm : public FormsTest {
 protected:
  // game.gb, with a second name so that saves rewrite it in place, whose save
  // a child process was killed in the middle of: the file is torn.
  void SetUp() override {
    FormsTest::SetUp();
    path = dir.Write("game.gb", old);
    fs::create_hard_link(path, dir.Path() / "second.gb");
    ASSERT_TRUE(test::SaveKilledAt(path, test::RandomBytes(3 << 20, 2), test::On::Target, 2));
    torn = test::ReadFileBytes(path);
    ASSERT_NE(torn, old);
    const std::vector<std::string> backups = UnfinishedSaveBackups(path);
    ASSERT_EQ(backups.size(), 1u);
    backup = backups[0];
    ASSERT_EQ(test::ReadFileBytes(backup), old);
  }

  // Opens the file with the question answered so.
  TChildForm* OpenAnswering(int answer) {
    Scripted().MessageAnswers.push_back(answer);
    return OpenPath(QString::fromStdString(path));
  }

  void ExpectTheQuestion(size_t index = 0) const {
    ASSERT_GT(Scripted().Messages.size(), index);
    const auto& m = Scripted().Messages[index];
    EXPECT_EQ(m.Text.toStdString(),
              Question(QString::fromStdString(path), QString::fromStdString(backup)).toStdString());
    EXPECT_EQ(m.Caption, QStringLiteral("Vorbelle"));
    EXPECT_EQ(m.Flags, MB_YESNO | MB_ICONQUESTION);
  }

  const Bytes old = test::RandomBytes(3 << 20, 1);
  std::string path;
  std::string backup;
  Bytes torn;
};

TEST_F(UnfinishedSaveForm, YesPutsTheOldBytesBackAndTheBackupGoes) {
  TChildForm* view = OpenAnswering(IDYES);
  ASSERT_NE(view, nullptr);
  ExpectTheQuestion();
  EXPECT_EQ(Scripted().Messages.size(), 1u);
  EXPECT_EQ(test::RomBytes(view), old);
  EXPECT_FALSE(view->Modified);
  EXPECT_EQ(test::ReadFileBytes(path), old);
  EXPECT_EQ(test::ReadFileBytes(dir.Path() / "second.gb"), old);  // written in place, the link kept
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_EQ(test::Entries(dir.Path()), (std::set<std::string>{"game.gb", "second.gb"}));
  // Nothing is left to ask about.
  ASSERT_TRUE(OpenPath(QString::fromStdString(path)));
  EXPECT_EQ(Scripted().Messages.size(), 1u);
}

// No opens the file as it is; the backup stays, and so it does through later
// saves, until an answer of Yes.
TEST_F(UnfinishedSaveForm, NoKeepsTheFileAndTheBackupThroughLaterSavesUntilAskedAgain) {
  TChildForm* view = OpenAnswering(IDNO);
  ASSERT_NE(view, nullptr);
  ExpectTheQuestion();
  EXPECT_EQ(test::RomBytes(view), torn);
  EXPECT_EQ(test::ReadFileBytes(path), torn);
  EXPECT_EQ(test::ReadFileBytes(backup), old);

  Workspace->Write(view, 0x300, 0x300 + 1, [&] { view->RomData[0x300] ^= 0x5A; });
  view->Modified = true;
  MainForm->Save1Click();
  EXPECT_FALSE(view->Modified);
  const Bytes saved = test::RomBytes(view);
  EXPECT_EQ(test::ReadFileBytes(path), saved);
  EXPECT_EQ(test::ReadFileBytes(backup), old);
  EXPECT_EQ(UnfinishedSaveBackups(path), std::vector<std::string>{backup});
  MainForm->Close1Click();
  ProcessEvents();

  TChildForm* again = OpenAnswering(IDYES);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(Scripted().Messages.size(), 2u);
  ExpectTheQuestion(1);
  EXPECT_EQ(test::RomBytes(again), old);
  EXPECT_FALSE(fs::exists(backup));
}

// A write back that fails says why, keeps the backup, and the file opens as it is.
TEST_F(UnfinishedSaveForm, AFailedWriteBackSaysWhyAndKeepsTheBackup) {
  test::FaultyFileSystem faulty;
  faulty.Faults = {{test::FsCall::Sync, test::On::Target, 1, ENOSPC}};
  TChildForm* view = nullptr;
  {
    test::FileSystemScope scope(faulty);
    view = OpenAnswering(IDYES);
  }
  ASSERT_NE(view, nullptr);
  ExpectTheQuestion();
  ASSERT_EQ(Scripted().Messages.size(), 2u);
  const auto& m = Scripted().Messages[1];
  EXPECT_EQ(m.Text.toStdString(),
            QStringLiteral("Πρόβλημα: τα προηγούμενα περιεχόμενα δεν γράφτηκαν πίσω στο αρχείο '%1'. "
                           "Το αρχείο '%2' κρατιέται.\n(δεν υπάρχει αρκετός χώρος στο δίσκο)")
                .arg(QString::fromStdString(path), QString::fromStdString(backup))
                .toStdString());
  EXPECT_EQ(m.Flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(test::RomBytes(view), torn);
  EXPECT_EQ(test::ReadFileBytes(path), torn);
  EXPECT_EQ(test::ReadFileBytes(backup), old);
}

// The backup of a save that is still running (another program's) is no
// leftover: nothing is asked.
TEST_F(UnfinishedSaveForm, ABackupARunningSaveHoldsIsNotAskedAbout) {
  const int fd = ::open(backup.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  TChildForm* view = OpenPath(QString::fromStdString(path));
  ::close(fd);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(Scripted().Messages.empty());
  EXPECT_EQ(test::RomBytes(view), torn);
  EXPECT_TRUE(fs::exists(backup));
}

}  // namespace
}  // namespace vorbelle
