// Another program's change of a view's file is never overwritten without a
// question, and an unmodified view offers to read it again.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMdiArea>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "editor/edit_form.h"
#include "journal/journal.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Plays a second program that changes a file while a view has it open, then checks what saving the
// view, or activating it again, makes of the change. The simulated programs differ in the evidence
// they leave: another size, another time, or the old size and time with other bytes. Questions go
// to the scripted platform, which records them in Messages and takes its replies from
// MessageAnswers, so a reply is set before the action that asks. The activation tests switch to a
// second view and back, then run ProcessEvents before they count the messages.
const QString kCaption = QStringLiteral("Vorbelle");

QString ChangedQuestion(const QString& path) {
  return QStringLiteral("Το αρχείο '%1' άλλαξε στο δίσκο από άλλο πρόγραμμα αφότου διαβάστηκε. "
                        "Να γραφτεί από πάνω του;")
      .arg(path);
}

// Sets a file's modification time, as a program that keeps times does.
void SetModified(const fs::path& file, const timespec& t) {
  // utimensat takes the access time first and the modification time second; both get the same
  // value here.
  const timespec times[2] = {t, t};
  // A failed ASSERT leaves only this helper, so the calling test runs on with the failure
  // recorded.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Returns the full timespec, nanoseconds included, so that SetModified can give another file
// exactly this time.
timespec ModifiedOf(const fs::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mtim;
}

class DiskState : public test::FormsTest {
 protected:
  std::vector<ScriptedPlatform::ShownMessage>& Messages() { return test::Scripted().Messages; }
  // An edit made through the windows: a mirror of the first tile.
  static void Edit(TChildForm* view) {
    // At zoom 3 a tile of 8 pixels is 24 wide, so (12, 12) is the middle of the first one.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(12, 12));
    EditForm->SpeedButton1Click();
    ASSERT_TRUE(view->Modified);
  }
};

// One way to change the file behind the view's back. `write` gets the path and the bytes the file
// held when it was opened, and must leave other bytes there.
struct OtherProgram {
  const char* what;
  std::function<void(const fs::path&, const Bytes&)> write;
};

const OtherProgram kOtherPrograms[] = {
    {"same size", [](const fs::path& f, const Bytes& b) {
       // The bytes passed in are const and stay the record of what was opened, so the change is
       // made in a copy.
       Bytes other = b;
       other[100] ^= 1;
       // File times can advance in coarse steps. The pause puts this write at a later time than
       // the one the view read, which is the only outward sign when the size stays the same.
       std::this_thread::sleep_for(std::chrono::milliseconds(20));
       // Opening with in and out together keeps the existing file and overwrites it in place. The
       // stream is a temporary, so it is flushed and closed by the end of the statement.
       std::ofstream(f, std::ios::binary | std::ios::in | std::ios::out)
           .write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
     }},
    {"other size", [](const fs::path& f, const Bytes& b) {
       Bytes other = b;
       // 0x8000 + 512 = 33,280 bytes: the size alone gives the change away, so no pause is needed.
       other.resize(b.size() + 512, 7);
       std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
     }},
    {"replaced by rename", [](const fs::path& f, const Bytes& b) {
       Bytes other = b;
       other[5] ^= 0xFF;
       // The new file lies beside the old one, so the rename stays within one file system and
       // replaces the name in a single step.
       const fs::path temporary = f.string() + ".new";
       std::ofstream(temporary, std::ios::binary).write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
       // The old time is copied after the temporary's stream has closed and before the rename
       // removes the file it is read from. Size and time then match the original, though it is
       // another file with another byte 5.
       SetModified(temporary, ModifiedOf(f));
       fs::rename(temporary, f);
     }},
    {"touched back to the old time, other bytes", [](const fs::path& f, const Bytes& b) {
       // Taken before the write, which would move it. Putting it back afterwards hides the change
       // from a comparison of size and modification time.
       const timespec old = ModifiedOf(f);
       Bytes other = b;
       other[200] ^= 0x10;
       std::ofstream(f, std::ios::binary | std::ios::in | std::ios::out)
           .write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
       SetModified(f, old);
     }},
};

// Runs No and then Yes for each program: No must leave the disk and the pending edit as they were,
// Yes must write and make the view's bytes the new known state of the file.
TEST_F(DiskState, ASaveOverAnotherProgramsChangeAsksAndNoWritesNothing) {
  for (const OtherProgram& other : kOtherPrograms) {
    SCOPED_TRACE(other.what);
    const Bytes image = test::RandomBytes(0x8000, 71);
    const std::string path = dir.Write("shared.gb", image);
    TChildForm* view = OpenPath(QString::fromStdString(path));
    ASSERT_NE(view, nullptr);
    Edit(view);
    other.write(path, image);
    // Read back from the disk after the change, so the check after No compares with what the other
    // program really left.
    const Bytes theirs = test::ReadFileBytes(path);
    Messages().clear();
    test::Scripted().MessageAnswers = {IDNO};
    MainForm->Save1Click();
    // Fatal, because the next lines index the first message.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, ChangedQuestion(view->FileName));
    EXPECT_EQ(Messages()[0].Caption, kCaption);
    EXPECT_EQ(Messages()[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(test::ReadFileBytes(path), theirs);
    EXPECT_TRUE(view->Modified);
    // Yes writes the view's bytes, and the next save asks nothing.
    Messages().clear();
    test::Scripted().MessageAnswers = {IDYES};
    MainForm->Save1Click();
    EXPECT_FALSE(view->Modified);
    EXPECT_EQ(test::ReadFileBytes(path), test::RomBytes(view));
    Edit(view);
    MainForm->Save1Click();
    // Still the one question answered with Yes. A second would mean that the save had not noted
    // its own write and took it for a stranger's.
    EXPECT_EQ(Messages().size(), 1u);
    view->Modified = false;
    view->RequestClose();
    // The next pass writes and opens the same path, so this view is closed and its events are run
    // first.
    ProcessEvents();
  }
}

TEST_F(DiskState, AnUnchangedFileIsSavedWithoutAQuestionAndAVanishedOneIsMadeAgain) {
  const Bytes image = test::RandomBytes(0x8000, 72);
  const std::string path = dir.Write("mine.gb", image);
  TChildForm* view = OpenPath(QString::fromStdString(path));
  ASSERT_NE(view, nullptr);
  Edit(view);
  MainForm->Save1Click();
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(view->Modified);
  Edit(view);
  // With no file left there is nothing to overwrite, so the save creates it without asking.
  // Messages is not cleared in between and covers both saves.
  fs::remove(path);
  MainForm->Save1Click();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(test::ReadFileBytes(path), test::RomBytes(view));
}

TEST_F(DiskState, AnUnmodifiedViewOffersToReadTheChangedFileAgain) {
  const Bytes image = test::RandomBytes(0x8000, 73);
  const std::string path = dir.Write("reload.gb", image);
  TChildForm* view = OpenPath(QString::fromStdString(path));
  ASSERT_NE(view, nullptr);
  TChildForm* other = Open("other.gb", test::RandomBytes(0x8000, 74));
  ASSERT_NE(other, nullptr);
  // An offset and a format chosen by hand, so that reading the file again can be seen to keep
  // them. 0x1000 lies above the SNES minimum of 512 and is not moved by the switch.
  view->MoveTo(0x1000);
  view->FormatItems[tfSNES]->trigger();
  const int32_t offset = view->Offset;
  Bytes theirs = image;
  theirs[0x1004] ^= 0xFF;
  theirs.resize(0x9000, 3);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(theirs.data()), std::streamsize(theirs.size()));

  // No keeps the view as it is; the question is asked once for this change.
  test::Scripted().MessageAnswers = {IDNO};
  // The other view was opened last and is active, so this is a real change of activation.
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(view));
  ProcessEvents();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(test::RomBytes(view), image);
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(other));
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(view));
  ProcessEvents();
  EXPECT_EQ(Messages().size(), 1u);

  // Another change, and Yes: the new bytes, in the same place, format and zoom.
  theirs[0x1008] ^= 0xFF;
  // The size stays 0x9000 as in the change already refused, so a later time has to tell the two
  // apart.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(theirs.data()), std::streamsize(theirs.size()));
  test::Scripted().MessageAnswers = {IDYES};
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(other));
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(view));
  ProcessEvents();
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(test::RomBytes(view), theirs);
  EXPECT_FALSE(view->Modified);
  EXPECT_EQ(view->Offset, offset);
  EXPECT_EQ(view->TileFormat, tfSNES);
  EXPECT_EQ(view->Zoom, 3);

  // Replaced by a file of the same size and time: the check compares hashes,
  // so the journal knows its base's; the bytes read again are still no edit.
  Bytes third = theirs;
  third[0x2000] ^= 0xFF;
  const fs::path temporary = path + ".new";
  std::ofstream(temporary, std::ios::binary).write(reinterpret_cast<const char*>(third.data()), std::streamsize(third.size()));
  SetModified(temporary, ModifiedOf(path));
  fs::rename(temporary, path);
  test::Scripted().MessageAnswers = {IDYES};
  // Seen as the bytes read are announced, after the view heard it.
  std::vector<uint64_t> journaled;
  const QMetaObject::Connection seen = QObject::connect(
      Workspace, &TWorkspace::TileBytesChanged,
      [&](TOpenImage* changed, int64_t, int64_t, TByteChange change) {
        if (changed == view && change == TByteChange::FileReadAgain)
          journaled.push_back(view->Journal ? view->Journal->Records() : 1);
      });
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(other));
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(view));
  ProcessEvents();
  // The lambda holds references to locals of this test and must not be called after they are gone.
  QObject::disconnect(seen);
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(test::RomBytes(view), third);
  EXPECT_EQ(journaled, std::vector<uint64_t>{0});
}

TEST_F(DiskState, AModifiedViewIsToldOnceAndKeepsItsEdits) {
  const Bytes image = test::RandomBytes(0x8000, 75);
  const std::string path = dir.Write("told.gb", image);
  TChildForm* view = OpenPath(QString::fromStdString(path));
  ASSERT_NE(view, nullptr);
  TChildForm* other = Open("other.gb", test::RandomBytes(0x8000, 76));
  ASSERT_NE(other, nullptr);
  // Opening the second view made that one active; the edit needs this one in front again.
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(view));
  Edit(view);
  const Bytes mine = test::RomBytes(view);
  Bytes theirs = image;
  theirs.resize(0x8800, 1);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(theirs.data()), std::streamsize(theirs.size()));
  // Two rounds of leaving and returning: the first brings the warning, the second must add
  // nothing.
  for (int i = 0; i < 2; ++i) {
    MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(other));
    MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(view));
    ProcessEvents();
  }
  ASSERT_EQ(Messages().size(), 1u);
  // Only an OK button: reading the file again would throw the edits away, so it is not offered.
  EXPECT_EQ(Messages()[0].Flags, unsigned(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(test::RomBytes(view), mine);
  EXPECT_TRUE(view->Modified);
  view->Modified = false;
}

}  // namespace
}  // namespace vorbelle
