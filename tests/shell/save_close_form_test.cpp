/*
 * Runs Save, Save As, Close, Close all and Exit on real views in a temporary folder, then compares
 * the bytes on disk, the state of the views and the messages shown. Dialogs and questions are
 * answered from queues in test::Scripted(), so an answer has to be pushed before the command that
 * asks for it, and recorded messages pile up until a test clears them. Closing takes two steps:
 * the command releases a view, and ProcessEvents then destroys it, so the count of views is
 * checked only after the events have run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "arranger/clip_form.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "shell/main_form.h"
#include "image/header_fix.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using test::FormsTest;
using Bytes = std::vector<uint8_t>;

const QString kCaption = QStringLiteral("Vorbelle");

// The leading space belongs to the expected text. The name is put in by a single arg call, so a
// "%1" inside the name itself stays as it is.
QString Question(const QString& name) { return QStringLiteral(" Αποθήκευση του %1?").arg(name); }

// The message of a save that failed with the old file left as it was.
QString SaveError(const QString& path, const QString& reason) {
  // Both values go into one arg call, which replaces the markers in a single pass. With two
  // chained calls, a "%2" within the path would be taken for the place of the reason.
  return QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν αποθηκεύτηκε. Το αρχείο στο δίσκο έμεινε "
                        "όπως ήταν.\n(%2)")
      .arg(path, reason);
}

// Checks the whole text, so a wrong path or a wrong reason fails as surely as a missing message.
void ExpectSaveError(const ScriptedPlatform::ShownMessage& m, const QString& path, const QString& reason) {
  EXPECT_EQ(m.Text, SaveError(path, reason));
  EXPECT_EQ(m.Caption, kCaption);
  EXPECT_EQ(m.Flags, unsigned(MB_OK | MB_ICONERROR));
}

// Changes one byte of the image, as any edit would: marks the view and announces the byte.
void Edit(TChildForm* view, int32_t offset = 0x180) {
  // XOR with 0x5A changes a byte whatever its value, so the edit can't turn out to be no change on
  // random data. The default offset 0x180 lies past the check bytes that a save rewrites in these
  // tests (0xBD to 0xBF, 0x14E and 0x14F), so edit and header fix never meet in one byte. The
  // image must be longer than the offset.
  view->Modified = true;
  Workspace->Write(view, offset, offset + 1, [&] { view->RomData[offset] ^= 0x5A; });
}

// Adds short forms for the scripted messages and answers to the forms fixture; the failed saves
// below build on it too.
class SaveCloseTest : public FormsTest {
 protected:
  // Returns the recorded list itself and not a copy, so a loop over cases can clear it and count
  // from zero again.
  std::vector<ScriptedPlatform::ShownMessage>& Messages() { return test::Scripted().Messages; }
  // Answers are queued in the order in which the questions will come: {IDNO, IDYES} says No to the
  // first view asked about and Yes to the second.
  void Answer(std::initializer_list<int> answers) {
    for (int a : answers) test::Scripted().MessageAnswers.push_back(a);
  }
  // A folder that exists already is no error, so a loop may ask for the same one in each of its
  // cases.
  fs::path Sub(const std::string& name) {
    fs::create_directories(dir.Path() / name);
    return dir.Path() / name;
  }
};

// --- saving ---

TEST_F(SaveCloseTest, SaveAppliesTheHeaderFixOfTheExtension) {
  // An empty list in fixed means that the save must write the image back byte for byte.
  struct Case {
    const char* name;
    Bytes image;
    std::vector<std::pair<size_t, uint8_t>> fixed;  // bytes that the save rewrites
  };
  // 32766 ones outside the two check bytes sum to 0x7FFE, stored high byte first as 0x7F, 0xFE.
  // Had the 512 bytes of 0xFF at the end been summed too, they would add 0xFE00 modulo 65536 and
  // give 0x7DFE, so the case shows that the tail is left out.
  Bytes gbPlus(32768 + 512, 0x01);
  std::fill(gbPlus.begin() + 32768, gbPlus.end(), 0xFF);  // outside the summed range
  // The expected value holds nothing of the random content: the sum takes in none of the 0x200
  // bytes, and only the old check bytes are subtracted, 0 - 0x46 = 0xFFBA.
  Bytes shortGb = test::RandomBytes(0x200, 7);
  shortGb[0x14E] = 0x12;
  shortGb[0x14F] = 0x34;
  Bytes gbcTwoBanks(65536, 0x01);
  // The tiny images end one byte before the last check byte: 0x14F bytes have no offset 0x14F, and
  // 0xBF bytes have no offset 0xBF. They must be written without any fix, not with half of one.
  // "ones.GB" shows that the case of the extension doesn't matter.
  const Case cases[] = {
      {"ones.gb", Bytes(32768, 0x01), {{0x14E, 0x7F}, {0x14F, 0xFE}}},
      {"ones.GB", gbPlus, {{0x14E, 0x7F}, {0x14F, 0xFE}}},
      {"short.gb", shortGb, {{0x14E, 0xFF}, {0x14F, 0xBA}}},  // 0 - 0x12 - 0x34
      // 65536 ones sum to 0: 0 - 1 - 1 = 0xFFFE.
      {"two.gbc", gbcTwoBanks, {{0x14E, 0xFF}, {0x14F, 0xFE}}},
      {"zeros.gba", Bytes(192, 0), {{0xBD, 0xE7}, {0xBE, 0xE7}, {0xBF, 0x00}}},
      {"tiny.gb", Bytes(0x14F, 0x01), {}},  // too short for the fix
      {"tiny.gba", Bytes(0xBF, 0x00), {}},
      {"ones.bin", Bytes(32768, 0x01), {}},
      {"ones", Bytes(32768, 0x01), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChildForm* view = Open(c.name, c.image);
    ASSERT_NE(view, nullptr);
    // Starts from the whole image and replaces just the listed bytes, so the comparison also
    // catches a save that changes anything else.
    Bytes expected = c.image;
    for (auto [at, value] : c.fixed) expected[at] = value;
    MainForm->Save1Click();  // also without an edit
    EXPECT_EQ(dir.Read(c.name), expected);
    EXPECT_FALSE(view->Modified);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(test::Scripted().FileDialogs.empty());
    // Closes the view so that the next case starts with none; the save has cleared Modified, so no
    // question waits for an answer.
    MainForm->Close1Click();
    ProcessEvents();
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
  }
}

TEST_F(SaveCloseTest, UnchangedGbaSavedTwiceWritesTheSameBytes) {
  const Bytes image = test::RandomBytes(4096, 13);
  TChildForm* view = Open("twice.gba", image);
  ASSERT_NE(view, nullptr);
  MainForm->Save1Click();
  const Bytes first = dir.Read("twice.gba");
  ASSERT_EQ(first.size(), image.size());
  EXPECT_NE(first, image);  // random bytes do not carry valid checks
  // This time the check bytes are already right. The same output shows that the fix takes its own
  // earlier result out of the sum; if it counted that, each save would give new values.
  MainForm->Save1Click();
  EXPECT_EQ(dir.Read("twice.gba"), first);
  // Only the three check bytes moved.
  for (size_t i = 0; i < image.size(); ++i) {
    // 0xBD to 0xBF are the check bytes of a GBA header; all the others must be the ones opened.
    if (i < 0xBD || i > 0xBF) {
      ASSERT_EQ(first[i], image[i]) << i;
    }
  }
}

// Images whose check bytes are right must pass through the header fix without a change, which
// made-up data can't show without relying on the same formula.
TEST_F(SaveCloseTest, RealImagesComeBackUnchanged) {
  for (const char* fixture : {"gb/m3_bgp_change.gb", "gbc/geometrix.gbc", "gbc/daa_test.gbc"}) {
    SCOPED_TRACE(fixture);
    const fs::path source = test::FixturePath(fixture);
    // The skip ends the whole test, not just this turn of the loop.
    if (source.empty()) GTEST_SKIP() << "the shared real images are not here";
    const Bytes original = test::ReadFileBytes(source);
    ASSERT_FALSE(original.empty());
    const std::string name = source.filename().string();
    // Opens a copy in the temporary folder under the same name, so the extension picks the same
    // fix and the save doesn't write to the shared image.
    TChildForm* view = Open(name, original);
    ASSERT_NE(view, nullptr);
    MainForm->Save1Click();
    EXPECT_EQ(dir.Read(name), original);
    MainForm->Close1Click();
    ProcessEvents();
  }
}

// The fix goes by the extension the image was opened with, kept in FileExt, and not by the name it
// is saved under. The first file isn't touched by Save As or by the Save after it.
TEST_F(SaveCloseTest, GbSavedAsBinKeepsTheGbFix) {
  TChildForm* view = Open("game.gb", Bytes(32768, 0x01));
  ASSERT_NE(view, nullptr);
  test::Scripted().FileAnswers.push_back(PathOf("copy.bin"));
  MainForm->SaveAs1Click();
  Bytes copy = dir.Read("copy.bin");
  ASSERT_EQ(copy.size(), 32768u);
  EXPECT_EQ(copy[0x14E], 0x7F);
  EXPECT_EQ(copy[0x14F], 0xFE);
  EXPECT_EQ(dir.Read("game.gb"), Bytes(32768, 0x01));
  // FileExt keeps the opened extension in upper case, although the file was named "game.gb" and is
  // now "copy.bin".
  EXPECT_EQ(view->FileExt, QStringLiteral(".GB"));
  EXPECT_EQ(view->FileName, PathOf("copy.bin"));
  EXPECT_EQ(test::ShownCaption(view), QStringLiteral("copy.bin"));

  // The view still holds 0x7F and 0xFE from the first save, so this second save only comes out
  // right if the old check bytes are taken out of the sum.
  Workspace->Write(view, 0x200, 0x200 + 1, [&] { view->RomData[0x200] = 0x03; });
  view->Modified = true;
  MainForm->Save1Click();
  copy = dir.Read("copy.bin");
  // 32766 ones + 0x7F + 0xFE + 3, less the old 0x7F and 0xFE, is 0x8000.
  EXPECT_EQ(copy[0x14E], 0x80);
  // Of the 32766 bytes outside the check pair, 32765 are 1 and one is 3: together 32768, or
  // 0x8000, with the high byte first.
  EXPECT_EQ(copy[0x14F], 0x00);
  EXPECT_EQ(copy[0x200], 0x03);
  EXPECT_EQ(dir.Read("game.gb"), Bytes(32768, 0x01));
}

TEST_F(SaveCloseTest, SaveAsNamesTheFile) {
  struct Case {
    const char* opened;
    const char* typed;     // inside the temporary folder
    const char* written;
  };
  // A name typed without an extension gets that of the opened file in its own spelling, so ".Smc"
  // stays ".Smc". A typed extension is kept, and when neither name has one, none is added.
  const Case cases[] = {
      {"game.smc", "newname", "newname.smc"},
      {"game.Smc", "v1.0/newname", "v1.0/newname.Smc"},  // a dot in the folder is no extension
      {"game.smc", "other.bin", "other.bin"},
      {"plain", "renamed", "renamed"},
  };
  // The folder has to be there first: a save doesn't create missing folders, as
  // FailedSaveAsKeepsTheOldNameAndCaption shows.
  Sub("v1.0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Bytes image = test::RandomBytes(2048, 3);
    TChildForm* view = Open(c.opened, image);
    ASSERT_NE(view, nullptr);
    // Kept for comparison after the save: even when the name becomes "other.bin", the view goes on
    // with the extension it was opened with.
    const QString ext = view->FileExt;
    Edit(view);
    // The list of dialogs grows from case to case; without this the count of one below would hold
    // only in the first.
    test::Scripted().FileDialogs.clear();
    test::Scripted().FileAnswers.push_back(PathOf(c.typed));
    MainForm->SaveAs1Click();

    ASSERT_EQ(test::Scripted().FileDialogs.size(), 1u);
    const auto& d = test::Scripted().FileDialogs[0];
    EXPECT_EQ(d.Kind, FileDialogKind::Save);
    EXPECT_EQ(d.Title, QStringLiteral("Αποθήκευση"));
    EXPECT_EQ(d.Options, unsigned(ofOverwritePrompt | ofHideReadOnly));
    EXPECT_EQ(d.DefaultExt, QString());
    EXPECT_EQ(d.ProposedName, PathOf(c.opened));
    EXPECT_EQ(d.Filter,
              QStringLiteral("Όλα τα αρχεία|*.*|Amiga|*.ADF|Gameboy|*.GB|Gameboy color|*.GBC|"
                             "Gameboy Advance|*.GBA|Genesis|*.SMD|NES|*.NES|NGPC|*.NGP|SMS|*.SMS|"
                             "SNES|*.SMC|Virtual boy|*.VB|X68000|*.XDF"));

    // Neither .smc nor a name without an extension has a header fix, so the edit at 0x180 is the
    // only difference from the opened image.
    Bytes expected = image;
    expected[0x180] ^= 0x5A;
    EXPECT_EQ(dir.Read(c.written), expected);
    EXPECT_EQ(dir.Read(c.opened), image);
    EXPECT_EQ(view->FileName, PathOf(c.written));
    const QString name = QString::fromStdString(fs::path(c.written).filename().string());
    EXPECT_EQ(test::ShownCaption(view), name);
    // The name is shown in two places, on the view and on the MDI window around it, and both must
    // follow the new file.
    EXPECT_EQ(test::ShownCaption(MainForm->SubWindowOf(view)), name);
    EXPECT_EQ(view->FileExt, ext);
    EXPECT_FALSE(view->Modified);
    MainForm->Close1Click();
    ProcessEvents();
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
  }
}

TEST_F(SaveCloseTest, SaveAsCancelledChangesNothing) {
  const Bytes image = test::RandomBytes(2048, 4);
  TChildForm* view = Open("keep.smc", image);
  ASSERT_NE(view, nullptr);
  Edit(view);
  // An empty optional stands for a dialog that the user cancelled.
  test::Scripted().FileAnswers.push_back(std::nullopt);
  MainForm->SaveAs1Click();
  EXPECT_EQ(view->FileName, PathOf("keep.smc"));
  EXPECT_EQ(test::ShownCaption(view), QStringLiteral("keep.smc*"));  // still modified
  EXPECT_TRUE(view->Modified);
  EXPECT_EQ(dir.Read("keep.smc"), image);
  // One entry in the folder means that the cancelled command left neither a new file nor a
  // temporary one behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// The caption marks unsaved changes the desktop's way; the mark goes with a
// save. (An undo back to the saved bytes keeps it, as it keeps Modified.)
TEST_F(SaveCloseTest, TheCaptionMarksAModifiedViewUntilItIsSaved) {
  TChildForm* view = Open("mark.gb", test::RandomBytes(0x8000, 8));
  ASSERT_NE(view, nullptr);
  QMdiSubWindow* sub = MainForm->SubWindowOf(view);
  EXPECT_EQ(test::ShownCaption(sub), QStringLiteral("mark.gb"));
  // The click takes a tile into the editor; without one, the commit on the next line would have
  // nothing to write back.
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(12, 12));
  EditForm->SpeedButton1Click();  // a commit of the editor
  EXPECT_EQ(test::ShownCaption(sub), QStringLiteral("mark.gb*"));
  EXPECT_TRUE(MainForm->SaveSpdBtn->isEnabled());
  // Emitting the signal stands in for opening the menu. Its last entry is then the view, with the
  // plain file name and without the star that the caption carries at this point.
  emit MainForm->WindowMenu->aboutToShow();
  EXPECT_EQ(MainForm->WindowMenu->actions().last()->text(), QStringLiteral("&1 mark.gb"));
  QTest::mouseClick(MainForm->SaveSpdBtn, Qt::LeftButton);
  EXPECT_FALSE(view->Modified);
  EXPECT_EQ(test::ShownCaption(sub), QStringLiteral("mark.gb"));
  EXPECT_FALSE(MainForm->SaveSpdBtn->isEnabled());
  // The undo history outlives the save. Undoing an edit that has been saved makes the view differ
  // from its file, so the star has to come back.
  QTest::mouseClick(EditForm->SpeedButton4, Qt::LeftButton);  // undo: the bytes change again
  EXPECT_EQ(test::ShownCaption(sub), QStringLiteral("mark.gb*"));
}

TEST_F(SaveCloseTest, FileMenuEnablesSaveOnlyForAModifiedView) {
  // Save gets its enabled state when the menu opens, so the handler or the menu's signal has to
  // run before each check of Save1.
  MainForm->FileMenuClick();
  EXPECT_FALSE(MainForm->Save1->isEnabled());
  // Without a view the save commands do nothing.
  MainForm->Save1Click();
  MainForm->SaveAs1Click();
  EXPECT_TRUE(test::Scripted().FileDialogs.empty());
  EXPECT_TRUE(Messages().empty());
  TChildForm* view = Open("menu.bin", Bytes(1024, 0));
  ASSERT_NE(view, nullptr);
  MainForm->FileMenuClick();
  EXPECT_FALSE(MainForm->Save1->isEnabled());
  EXPECT_TRUE(MainForm->SaveAs1->isEnabled());
  EXPECT_FALSE(MainForm->SaveSpdBtn->isEnabled());  // exactly as File > Save
  Edit(view);
  emit MainForm->FileMenu->aboutToShow();
  EXPECT_TRUE(MainForm->Save1->isEnabled());
  EXPECT_TRUE(MainForm->SaveSpdBtn->isEnabled());
  MainForm->Save1->trigger();
  EXPECT_FALSE(view->Modified);
  MainForm->FileMenuClick();
  EXPECT_FALSE(MainForm->Save1->isEnabled());
}

// --- failed saves ---

enum class Failure { FolderVanished, TargetIsDirectory, ReadOnlyFile };

// Runs each test once for each way a save can fail. A test calls OpenFailing first, then looks at
// skipped_, and only then saves.
class FailedSave : public SaveCloseTest, public testing::WithParamInterface<Failure> {
 protected:
  // Opens sub/a.gb, edits it and makes its next save fail.
  TChildForm* OpenFailing(Bytes& original) {
    // 0x400 bytes are enough to hold the check bytes at 0x14E, so the header fix runs before the
    // write fails.
    original = test::RandomBytes(0x400, 17);
    const fs::path sub = Sub("sub");
    TChildForm* view = OpenPath(QString::fromStdString(dir.Write("sub/a.gb", original)));
    if (!view) return nullptr;
    // The edit comes before the disk is disturbed, so the view holds a change that now exists in
    // memory alone.
    Edit(view);
    switch (GetParam()) {
      case Failure::FolderVanished:
        fs::remove_all(sub);
        break;
      case Failure::TargetIsDirectory:
        // The file has to go first, as a folder can't be created under a name that is in use.
        fs::remove(sub / "a.gb");
        fs::create_directory(sub / "a.gb");
        break;
      case Failure::ReadOnlyFile:
        ::chmod((sub / "a.gb").c_str(), 0444);
        // The mode bits don't bind root. If the file can still be written after chmod, the save
        // would succeed and the case proves nothing.
        skipped_ = ::access((sub / "a.gb").c_str(), W_OK) == 0;
        break;
    }
    return view;
  }
  // The reason the message gives.
  QString Reason() const {
    // Each kind of failure has its own wording, so the tests also show that the cause is told
    // apart and not just that something went wrong.
    switch (GetParam()) {
      case Failure::FolderVanished: return QStringLiteral("το αρχείο ή ο φάκελός του δεν υπάρχει");
      case Failure::TargetIsDirectory: return QStringLiteral("στη θέση του αρχείου υπάρχει φάκελος");
      case Failure::ReadOnlyFile: return QStringLiteral("δεν επιτρέπεται η πρόσβαση");
    }
    return {};
  }
  // The old file (or folder) is as it was before the save.
  void ExpectDiskUnchanged(const Bytes& original) {
    const fs::path target = dir.Path() / "sub" / "a.gb";
    switch (GetParam()) {
      // The save must not bring the vanished folder back.
      case Failure::FolderVanished: EXPECT_FALSE(fs::exists(dir.Path() / "sub")); break;
      case Failure::TargetIsDirectory:
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_TRUE(fs::is_empty(target));
        // The target is the only entry, so a failed save leaves no temporary file beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "sub"), fs::directory_iterator()), 1);
        break;
      case Failure::ReadOnlyFile:
        EXPECT_EQ(test::ReadFileBytes(target), original);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "sub"), fs::directory_iterator()), 1);
        break;
    }
  }
  // A flag and not a skip on the spot: GTEST_SKIP returns from the function it stands in, so only
  // the test body can end the test with it.
  bool skipped_ = false;
};

TEST_P(FailedSave, KeepsTheOldFileAndTheEdits) {
  Bytes original;
  TChildForm* view = OpenFailing(original);
  ASSERT_NE(view, nullptr);
  if (skipped_) GTEST_SKIP() << "a read-only file does not stop this user (root) from writing";
  // Copied before the save, because the header fix changes the view's own bytes even when the
  // write then fails.
  const Bytes edited(view->Rom.begin(), view->Rom.end());
  MainForm->Save1Click();
  ASSERT_EQ(Messages().size(), 1u);
  ExpectSaveError(Messages()[0], view->FileName, Reason());
  EXPECT_TRUE(view->Modified);
  ExpectDiskUnchanged(original);

  // Yes to the save question, and the save fails again: the view stays.
  Answer({IDYES});
  MainForm->Close1Click();
  // The list still holds the error of the first save: that one, the question and the second error
  // make three.
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Messages()[1].Text, Question(QStringLiteral("a.gb")));
  ExpectSaveError(Messages()[2], view->FileName, Reason());
  // A Yes whose save fails counts as a refusal to close; otherwise the edits would go with the
  // view.
  EXPECT_FALSE(MainForm->CloseAccepted);
  ProcessEvents();
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  EXPECT_EQ(MainForm->MDIChildren(0), view);
  EXPECT_TRUE(view->Modified);
  EXPECT_TRUE(MainForm->SubWindowOf(view)->isVisible());
  ExpectDiskUnchanged(original);
  // The view's bytes are the edited ones; only the header fix was applied to them.
  for (size_t i = 0; i < edited.size(); ++i) {
    // These two bytes may differ, since the fix has been applied in memory.
    if (i != 0x14E && i != 0x14F) {
      ASSERT_EQ(view->RomData[i], edited[i]) << i;
    }
  }
}

TEST_P(FailedSave, StopsExitAtThatView) {
  Bytes original;
  TChildForm* failing = OpenFailing(original);
  ASSERT_NE(failing, nullptr);
  if (skipped_) GTEST_SKIP() << "a read-only file does not stop this user (root) from writing";
  TChildForm* other = Open("other.bin", Bytes(1024, 0));
  ASSERT_NE(other, nullptr);
  Edit(other);
  // The second answer should stay unused. If the exit went on past the failed save, it would
  // answer for other.bin and there would be a third message.
  Answer({IDYES, IDNO});
  EXPECT_FALSE(MainForm->close());
  ASSERT_EQ(Messages().size(), 2u);  // the question and the error; the other view is not asked
  EXPECT_EQ(Messages()[0].Text, Question(QStringLiteral("a.gb")));
  ExpectSaveError(Messages()[1], failing->FileName, Reason());
  ProcessEvents();
  EXPECT_EQ(MainForm->MDIChildCount(), 2);
  EXPECT_TRUE(MainForm->isVisible());
  ExpectDiskUnchanged(original);
}

// The function gives each parameter a readable name in the test list; GoogleTest needs these names
// to be distinct within the suite.
INSTANTIATE_TEST_SUITE_P(, FailedSave,
                         testing::Values(Failure::FolderVanished, Failure::TargetIsDirectory,
                                         Failure::ReadOnlyFile),
                         [](const testing::TestParamInfo<Failure>& info) {
                           switch (info.param) {
                             case Failure::FolderVanished: return "FolderVanished";
                             case Failure::TargetIsDirectory: return "TargetIsDirectory";
                             case Failure::ReadOnlyFile: return "ReadOnlyFile";
                           }
                           return "";
                         });

TEST_F(SaveCloseTest, FailedSaveAsKeepsTheOldNameAndCaption) {
  const Bytes image = test::RandomBytes(1024, 6);
  TChildForm* view = Open("first.bin", image);
  ASSERT_NE(view, nullptr);
  Edit(view);
  const QString target = PathOf("gone/second.bin");
  test::Scripted().FileAnswers.push_back(target);
  MainForm->SaveAs1Click();
  ASSERT_EQ(Messages().size(), 1u);
  // The message names the file that was chosen, not the one the view still belongs to.
  ExpectSaveError(Messages()[0], target, QStringLiteral("το αρχείο ή ο φάκελός του δεν υπάρχει"));
  // Name and caption move to the new file only once the write has succeeded, so the view still
  // belongs to the file it was opened from.
  EXPECT_EQ(view->FileName, PathOf("first.bin"));
  EXPECT_EQ(test::ShownCaption(view), QStringLiteral("first.bin*"));
  EXPECT_TRUE(view->Modified);
  EXPECT_FALSE(fs::exists(dir.Path() / "gone"));
  EXPECT_EQ(dir.Read("first.bin"), image);
  // The next Save goes to the old name.
  MainForm->Save1Click();
  Bytes expected = image;
  expected[0x180] ^= 0x5A;
  EXPECT_EQ(dir.Read("first.bin"), expected);
}

// Found by the monkey soak: a save that failed after its header fix had
// changed the bytes left an unmodified view, so closing it asked nothing.
TEST_F(SaveCloseTest, FailedSaveOfAViewItsHeaderFixChangedLeavesItModified) {
  // Made from the same seed as "wrong.gba", so those two images differ in nothing but the bytes
  // the fix sets, and the different outcome can only come from them.
  const Bytes fixedGba = [] {
    Bytes b = test::RandomBytes(0x200, 8);
    ApplyHeaderFix(".GBA", b);
    return b;
  }();
  // modified says whether the header fix changes the image, and so whether the view must count as
  // modified after the failed save. No case makes an edit of its own.
  const struct {
    const char* name;
    Bytes image;
    bool modified;
  } cases[] = {
      {"wrong.gba", test::RandomBytes(0x200, 8), true},
      {"wrong.gb", test::RandomBytes(0x8000, 9), true},
      {"right.gba", fixedGba, false},
      {"plain.smc", test::RandomBytes(0x200, 10), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TChildForm* view = Open(c.name, c.image);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->Modified);
    // The chosen target is an existing folder, so the write fails in each case, while the fix
    // still follows the extension of the opened file.
    test::Scripted().FileAnswers.push_back(QString::fromStdString(Sub("folder.bin").string()));
    MainForm->SaveAs1Click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(view->Modified, c.modified);
    // Ties the flag to the bytes: the view is modified exactly when its content differs from what
    // was opened.
    EXPECT_EQ(test::RomBytes(view) != c.image, c.modified);
    EXPECT_EQ(dir.Read(c.name), c.image);
    // Closing asks exactly when the view holds bytes its file does not.
    Answer({IDNO});
    MainForm->Close1Click();
    ProcessEvents();
    // The save error is already in the list; only a modified view adds the question to it.
    EXPECT_EQ(Messages().size(), c.modified ? 2u : 1u);
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
    // The next case counts its messages from zero. Where the view was unmodified, the queued No
    // has not been asked for.
    test::Scripted().Reset();
  }
}

// --- closing ---

TEST_F(SaveCloseTest, SaveQuestionOnClose) {
  struct Case {
    int answer;
    bool viaCloseBox;
    bool closes;
    bool saved;
  };
  // The same three answers through the menu command and through the window's close box, which must
  // ask the same question and act on it in the same way.
  const Case cases[] = {
      {IDYES, false, true, true},   {IDNO, false, true, false},   {IDCANCEL, false, false, false},
      {IDYES, true, true, true},    {IDNO, true, true, false},    {IDCANCEL, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << c.answer << (c.viaCloseBox ? " close box" : ""));
    Messages().clear();
    const Bytes image = test::RandomBytes(1024, 2);
    // Open writes the file anew, so what an earlier Yes saved to it doesn't carry over into this
    // case.
    TChildForm* view = Open("asked.bin", image);
    ASSERT_NE(view, nullptr);
    Edit(view);
    Bytes edited = image;
    edited[0x180] ^= 0x5A;
    Answer({c.answer});
    if (c.viaCloseBox)
      MainForm->SubWindowOf(view)->close();
    else
      MainForm->Close1Click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, Question(QStringLiteral("asked.bin")));
    EXPECT_EQ(Messages()[0].Caption, kCaption);
    EXPECT_EQ(Messages()[0].Flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
    // The decision is known as soon as the command returns, but the view is counted until the
    // events have run.
    EXPECT_EQ(MainForm->CloseAccepted, c.closes);
    EXPECT_EQ(dir.Read("asked.bin"), c.saved ? edited : image);
    ProcessEvents();
    EXPECT_EQ(MainForm->MDIChildCount(), c.closes ? 0 : 1);
    if (!c.closes) {
      EXPECT_TRUE(view->Modified);
      EXPECT_EQ(view->Rom, edited);
      EXPECT_EQ(MainForm->ActiveMDIChild(), view);
      // Clears the flag by hand so that this second close asks nothing; no answer is left in the
      // queue for it.
      view->Modified = false;
      MainForm->Close1Click();
      ProcessEvents();
      ASSERT_EQ(MainForm->MDIChildCount(), 0);
    }
  }
}

TEST_F(SaveCloseTest, QuestionHoldsTheWholeName) {
  // Long, Greek, and with what looks like place holders.
  std::string name = "%1 %2 %s ";
  for (int i = 0; i < 18; ++i) name += "αρχείο";  // 216 bytes of the 255 a name may have
  // In all 9 + 216 + 4 = 229 bytes, which still fits into a file name.
  name += ".bin";
  TChildForm* view = Open(name, Bytes(1024, 0));
  ASSERT_NE(view, nullptr);
  Edit(view);
  Answer({IDCANCEL});
  MainForm->Close1Click();
  ASSERT_EQ(Messages().size(), 1u);
  // Compares the whole question, so a name cut short or a "%1" replaced within it fails the test.
  EXPECT_EQ(Messages()[0].Text, Question(QString::fromStdString(name)));
  ProcessEvents();
  EXPECT_EQ(MainForm->MDIChildCount(), 1);
}

TEST_F(SaveCloseTest, ExitWithEveryViewAcceptedClosesThemAll) {
  for (const char* name : {"x1.bin", "x2.bin"}) {
    TChildForm* view = Open(name, Bytes(1024, 0));
    ASSERT_NE(view, nullptr);
    Edit(view);
  }
  // The answers go to the views in the order they were opened: x1.bin is dropped, x2.bin is saved.
  Answer({IDNO, IDYES});
  EXPECT_TRUE(MainForm->close());
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_TRUE(MainForm->CloseAccepted);
  EXPECT_EQ(dir.Read("x1.bin"), Bytes(1024, 0));
  EXPECT_NE(dir.Read("x2.bin"), Bytes(1024, 0));
  ProcessEvents();
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
}

TEST_F(SaveCloseTest, CleanViewClosesWithoutAQuestion) {
  TChildForm* view = Open("clean.bin", Bytes(512, 1));
  ASSERT_NE(view, nullptr);
  // Set to false first, so that the check for true below proves that this close has set it.
  MainForm->CloseAccepted = false;
  MainForm->Close1Click();
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(MainForm->CloseAccepted);
  // Released, not yet destroyed: it still counts until the queued deletion.
  EXPECT_EQ(MainForm->MDIChildCount(), 1);
  ProcessEvents();
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
}

TEST_F(SaveCloseTest, ExitStopsAtTheFirstCancel) {
  struct Case {
    const char* how;
    int first;
    std::function<bool()> close;  // false when the program goes on
  };
  // Each function returns true when the cancel has kept the program running. Exit1Click and the
  // menu action give no result, so the first is judged by the window still being visible and the
  // second by CloseAccepted.
  const Case cases[] = {
      {"Exit, Yes", IDYES, [] { MainForm->Exit1Click(); return MainForm->isVisible(); }},
      {"Exit, No", IDNO, [] { MainForm->Exit1Click(); return MainForm->isVisible(); }},
      {"close, Yes", IDYES, [] { return MainForm->close() == false; }},
      {"Close all, No", IDNO, [] { return MainForm->CloseAllViews() == false; }},
      {"Close all menu, Yes", IDYES,
       [] { MainForm->CloseAll1->trigger(); return !MainForm->CloseAccepted; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Messages().clear();
    const Bytes image(1024, 0x11);
    TChildForm* views[3];
    for (int i = 0; i < 3; ++i) {
      const std::string name = "v" + std::to_string(i + 1) + ".bin";
      views[i] = Open(name, image);
      ASSERT_NE(views[i], nullptr);
      Edit(views[i]);
    }
    // The first view is let go, the second is cancelled, and the third must not be asked about at
    // all.
    Answer({c.first, IDCANCEL});
    EXPECT_TRUE(c.close());
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0].Text, Question(QStringLiteral("v1.bin")));
    EXPECT_EQ(Messages()[1].Text, Question(QStringLiteral("v2.bin")));
    EXPECT_FALSE(MainForm->CloseAccepted);
    Bytes edited = image;
    edited[0x180] ^= 0x5A;
    EXPECT_EQ(dir.Read("v1.bin"), c.first == IDYES ? edited : image);
    EXPECT_EQ(dir.Read("v2.bin"), image);
    EXPECT_EQ(dir.Read("v3.bin"), image);
    ProcessEvents();
    // The view accepted before the cancel is gone for good: a stopped exit doesn't bring it back.
    // The other two keep their order.
    ASSERT_EQ(MainForm->MDIChildCount(), 2);
    EXPECT_EQ(MainForm->MDIChildren(0), views[1]);
    EXPECT_EQ(MainForm->MDIChildren(1), views[2]);
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_TRUE(EditForm->isVisible());
    // The program goes on: the rest close when the user says so.
    Answer({IDNO, IDNO});
    EXPECT_TRUE(MainForm->CloseAllViews());
    // The two questions from the stopped attempt and one for each view that was left.
    EXPECT_EQ(Messages().size(), 4u);
    ProcessEvents();
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
  }
}

TEST_F(SaveCloseTest, ClosingTheLastViewReturnsToTheNoImageState) {
  TChildForm* view = Open("last.bin", test::RandomBytes(2048, 5));
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, 30));
  ASSERT_EQ(EditForm->OwnerView, view);
  ASSERT_TRUE(EditForm->HasTile);
  // A commit gives the view an undo entry, so that the undo button has a state to lose when the
  // view closes.
  EditForm->SpeedButton1->click();
  ASSERT_TRUE(EditForm->SpeedButton4->isEnabled());
  // Without this the commit would make the close ask to save, and no answer is queued.
  view->Modified = false;
  // An arranger cell that shows one of its tiles.
  ClipForm->Cells[2][3].View = view;
  ClipForm->Cells[2][3].Offset = 64;
  // Cells is indexed by row and then column, while FillCell takes the column first: both lines
  // mean row 2, column 3.
  FillCell(ClipForm->TileBitmap, 3, 2, 5);

  MainForm->Close1Click();
  ProcessEvents();
  ASSERT_EQ(MainForm->MDIChildCount(), 0);
  EXPECT_FALSE(PalForm->isVisible());
  EXPECT_FALSE(ClipForm->isVisible());
  EXPECT_FALSE(EditForm->isVisible());
  for (QToolButton* b : {MainForm->SaveSpdBtn, MainForm->ZoomInSpdBtn, MainForm->ZoomOutSpdBtn,
                         MainForm->GridSpdBtn})
    EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(MainForm->OpenSpdBtn->isEnabled());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MainForm->StatusPanel(i), QString()) << i;
  EXPECT_FALSE(MainForm->WindowMenu->menuAction()->isVisible());
  EXPECT_EQ(Workspace->ActiveView(), nullptr);
  EXPECT_EQ(MainForm->ActiveMDIChild(), nullptr);
  // The editor let go of the view.
  EXPECT_FALSE(EditForm->HasTile);
  EXPECT_EQ(EditForm->OwnerView, nullptr);
  // 64 values are the 8 x 8 pixels of the tile; the closed view's picture must not stay in the
  // editor.
  EXPECT_EQ(Bytes(EditForm->TileBitmap.Bits, EditForm->TileBitmap.Bits + 64), Bytes(64, 0));
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
  // The handlers are called directly, past the disabled button, and with no view open neither they
  // nor a click may give the editor a tile again.
  EditForm->SpeedButton4Click();
  QTest::mouseClick(EditForm, Qt::LeftButton, {}, QPoint(20, 20));
  EditForm->SpeedButton3Click();
  EXPECT_FALSE(EditForm->HasTile);
  // The arranger cell is empty.
  EXPECT_TRUE(ClipForm->Cells[2][3].Empty());
  const int stride = ClipForm->TileBitmap.PixelWidth();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(ClipForm->TileBitmap.Bits[(16 + y) * stride + 24 + x], EmptyCellIndex);

  // Opening an image after the last one closed must bring the tool windows, buttons and status
  // texts back.
  TChildForm* again = Open("next.bin", Bytes(2048, 0));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(PalForm->isVisible());
  EXPECT_TRUE(ClipForm->isVisible());
  EXPECT_TRUE(EditForm->isVisible());
  for (QToolButton* b : {MainForm->ZoomInSpdBtn, MainForm->ZoomOutSpdBtn, MainForm->GridSpdBtn})
    EXPECT_TRUE(b->isEnabled());
  EXPECT_FALSE(MainForm->SaveSpdBtn->isEnabled());  // nothing edited
  for (int i = 0; i < 3; ++i) EXPECT_NE(MainForm->StatusPanel(i), QString()) << i;
  EXPECT_TRUE(MainForm->WindowMenu->menuAction()->isVisible());
  EXPECT_EQ(Workspace->ActiveView(), again);
  EXPECT_EQ(EditForm->OwnerView, again);
}

TEST_F(SaveCloseTest, ClosingOneOfTwoViewsLeavesTheOther) {
  TChildForm* first = Open("one.bin", test::RandomBytes(2048, 1));
  TChildForm* second = Open("two.bin", test::RandomBytes(2048, 2));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // One cell for each view, side by side, so that closing the first has one cell to empty and one
  // to leave alone.
  ClipForm->Cells[0][0] = {first, tf1bpp, 0, 8, 1, 8, 0, 0};
  ClipForm->Cells[0][1] = {second, tf1bpp, 0, 8, 1, 8, 1, 0};
  FillCell(ClipForm->TileBitmap, 0, 0, 3);
  FillCell(ClipForm->TileBitmap, 1, 0, 4);
  // The editor holds a tile of the active second view; the first one goes.
  QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(30, 30));
  ASSERT_EQ(EditForm->OwnerView, second);
  // A copy of the pixels, to show that closing the other view doesn't redraw or clear the tile
  // being edited.
  const Bytes pixels(EditForm->TileBitmap.Bits, EditForm->TileBitmap.Bits + 64);
  ASSERT_TRUE(first->RequestClose());
  ProcessEvents();
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  EXPECT_EQ(MainForm->MDIChildren(0), second);
  EXPECT_EQ(EditForm->OwnerView, second);
  EXPECT_TRUE(EditForm->Holds(second, second->CurrentTile.value()));
  EXPECT_EQ(Bytes(EditForm->TileBitmap.Bits, EditForm->TileBitmap.Bits + 64), pixels);
  EXPECT_TRUE(ClipForm->Cells[0][0].Empty());
  EXPECT_TRUE(ClipForm->Cells[0][1].ShowsBytesOf(second, 8, 8 + 1));
  // Bits[0] is the top left pixel of the first cell and Bits[8] that of the second, as a cell is 8
  // pixels wide. The first is emptied and the second keeps the 4 it was filled with.
  EXPECT_EQ(ClipForm->TileBitmap.Bits[0], EmptyCellIndex);
  EXPECT_EQ(ClipForm->TileBitmap.Bits[8], 4);
  EXPECT_TRUE(EditForm->isVisible());
  EXPECT_EQ(MainForm->SaveSpdBtn->isEnabled(), second->Modified);
  EXPECT_TRUE(MainForm->WindowMenu->menuAction()->isVisible());

  // Now the editor's own view goes while another remains.
  TChildForm* third = Open("three.bin", test::RandomBytes(2048, 3));
  ASSERT_NE(third, nullptr);
  QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(30, 30));
  ASSERT_EQ(EditForm->OwnerView, third);
  ASSERT_TRUE(third->RequestClose());
  ProcessEvents();
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  // The remaining view is activated and the editor follows it.
  EXPECT_EQ(Workspace->ActiveView(), second);
  EXPECT_EQ(EditForm->OwnerView, second);
  EXPECT_TRUE(EditForm->Holds(second, second->CurrentTile.value()));
  // A commit now has to land in the remaining view: its undo count goes to 1, as nothing was
  // committed to it before.
  EditForm->SpeedButton1Click();
  EXPECT_EQ(second->Undo.UndoCount, 1);
}

}  // namespace
}  // namespace vorbelle
