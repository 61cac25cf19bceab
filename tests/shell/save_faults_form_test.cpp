// Saving through the windows when the file system fails below the save, when
// the file changed on disk while its view was open, and while a long save runs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "editor/edit_form.h"
#include "shell/save_progress_ui.h"
#include "palette/pal_form.h"
#include "palette/palette_file.h"
#include "shell/main_form.h"
#include "support/faulty_file_system.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using test::Fault;
using test::FormsTest;
using test::FsCall;
using test::On;
using test::Scripted;
using Bytes = std::vector<uint8_t>;

// A leftover temporary file or backup shows up here as an extra name, so comparing the whole set
// proves that a save left nothing else behind.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The mask 07777 drops the file type bits, so a regular file with mode 0640 gives 0640 and not
// 0100640. A failed stat gives 0, which matches none of the modes expected below.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class SaveFaultsForm : public FormsTest {
 protected:
  // Opens name with bytes, edits one byte and returns the view.
  TChildForm* OpenEdited(const std::string& name, const Bytes& bytes) {
    // The bytes must reach past 0x180, since the edit below touches that offset. A null result
    // means the file did not open, and callers assert on it before going on.
    TChildForm* view = Open(name, bytes);
    if (!view) return nullptr;
    // XOR with a value other than zero changes the byte whatever it held, so the edited bytes
    // differ from those on disk even when the content is random.
    Workspace->Write(view, 0x180, 0x180 + 1, [&] { view->RomData[0x180] ^= 0x5A; });
    view->Modified = true;
    return view;
  }
};

// One row of the table: the calls that fail and what the user should then see. An empty Reason
// marks a fault that must not fail the save, and OldBytesInBackup a rewrite whose undoing fails
// too, which leaves the old content in a second file.
struct FormFault {
  const char* Name;
  bool Linked;  // rewritten in place
  std::vector<Fault> Faults;
  QString Reason;  // "" when the save succeeds
  bool OldBytesInBackup = false;
};

// GoogleTest finds this by its name and prints the row's Name when a case fails, in place of a
// dump of the struct's bytes.
void PrintTo(const FormFault& c, std::ostream* os) { *os << c.Name; }

// These strings must stay above kFormFaults. Globals in one source file are constructed from top
// to bottom, and the table copies them.
const QString kNoSpace = QStringLiteral("δεν υπάρχει αρκετός χώρος στο δίσκο");
const QString kDiskError = QStringLiteral("σφάλμα του δίσκου στην ανάγνωση ή την εγγραφή");

// Each row pairs the errno that a call fails with and the text shown for it. In the last row two
// calls fail with different errors, ENOSPC and then EIO. The user must be told the first, because
// that is why the save failed; the second explains just the backup.
const FormFault kFormFaults[] = {
    {"CreateTemporaryFile", false, {{FsCall::Open, On::Temporary, 1, ENOSPC}}, kNoSpace},
    {"ShortWrite", false, {{FsCall::Write, On::Temporary, 1, ENOSPC, true}}, kNoSpace},
    {"Fsync", false, {{FsCall::Sync, On::Temporary, 1, EIO}}, kDiskError},
    {"Fchmod", false, {{FsCall::Chmod, On::Temporary, 1, EPERM}}, QStringLiteral("η ενέργεια δεν επιτρέπεται")},
    {"Rename", false, {{FsCall::Rename, On::Temporary, 1, EIO}}, kDiskError},
    {"QuotaExceeded", false, {{FsCall::Write, On::Temporary, 1, EDQUOT}},
     QStringLiteral("εξαντλήθηκε ο χώρος του χρήστη στο δίσκο")},
    {"FileTooLargeForTheDisk", false, {{FsCall::Write, On::Temporary, 1, EFBIG}},
     QStringLiteral("το αρχείο θα ξεπερνούσε το μεγαλύτερο μέγεθος που επιτρέπεται εδώ")},
    {"NetworkLinkCut", false, {{FsCall::Write, On::Temporary, 1, ENOLINK}},
     QStringLiteral("η σύνδεση με το δίσκο του δικτύου κόπηκε")},
    {"ReasonWithoutATextOfItsOwn", false, {{FsCall::Write, On::Temporary, 1, EDOM}},
     QStringLiteral("άγνωστο σφάλμα του συστήματος (αριθμός %1)").arg(EDOM)},
    {"FolderFsyncAfterTheRename", false, {{FsCall::SyncFolder, On::Any, 1, EIO}}, QString()},
    {"RewriteInPlace", true, {{FsCall::Write, On::Target, 1, ENOSPC, true}}, kNoSpace},
    {"RewriteInPlaceAndPuttingBack", true,
     {{FsCall::Write, On::Target, 1, ENOSPC, true}, {FsCall::Write, On::Target, 3, EIO}}, kNoSpace, true},
};

// The parameter is added in a derived class, so that the TEST_F cases further down can use
// SaveFaultsForm without one.
class SaveFaultForm : public SaveFaultsForm, public testing::WithParamInterface<FormFault> {};

TEST_P(SaveFaultForm, ShowsTheProblemAndKeepsTheOldBytesAndTheEdits) {
  const FormFault& c = GetParam();
  const Bytes old = test::RandomBytes(0x30000, 1);
  fs::create_directory(dir.Path() / "roms");
  TChildForm* view = OpenEdited("roms/game.bin", old);
  ASSERT_NE(view, nullptr);
  // The second name raises the link count, and a rename over game.bin would part the two names,
  // hence the rewrite in place. It lies outside roms, so the listings of that folder below don't
  // include it.
  if (c.Linked) fs::create_hard_link(dir.Path() / "roms/game.bin", dir.Path() / "second.bin");
  // Taken after the edit and before the save, this is both what a good save must write and what
  // the view must still hold after a failed one.
  const Bytes edited = test::RomBytes(view);
  const QString panel1 = MainForm->StatusPanel(1);

  test::FaultyFileSystem faulty;
  faulty.Faults = c.Faults;
  {
    // The faults apply just inside this block. The second save further down runs after it and
    // meets an ordinary disk.
    test::FileSystemScope scope(faulty);
    MainForm->Save1Click();
  }
  const fs::path path = dir.Path() / "roms/game.bin";
  // This branch expects kDiskError in the status bar, which fits the EIO of the one row with an
  // empty Reason. Another such row with a different errno would need its own text here.
  if (c.Reason.isEmpty()) {
    // The new bytes are in place: that is a save, whatever the folder says afterwards.
    EXPECT_TRUE(Scripted().Messages.empty());
    EXPECT_FALSE(view->Modified);
    EXPECT_EQ(test::ReadFileBytes(path), edited);
    EXPECT_EQ(MainForm->statusBar()->currentMessage(),
              QStringLiteral("Το αρχείο 'game.bin' αποθηκεύτηκε, αλλά ο φάκελός του δεν ενημερώθηκε "
                             "ακόμη στο δίσκο (%1)")
                  .arg(kDiskError));
    // A temporary message hides the ordinary widgets of a QStatusBar, so it has to be cleared
    // before the panel can be checked as visible.
    MainForm->statusBar()->clearMessage();
    EXPECT_EQ(MainForm->StatusPanel(1), panel1);
    EXPECT_TRUE(MainForm->StatusPanels[1]->isVisible());
    EXPECT_EQ(Entries(dir.Path() / "roms"), std::set<std::string>{"game.bin"});
    return;
  }
  // A fatal check, since the next line reads the first message and would run past the end of an
  // empty list.
  ASSERT_EQ(Scripted().Messages.size(), 1u);
  const auto& m = Scripted().Messages[0];
  EXPECT_EQ(m.Caption, QStringLiteral("Vorbelle"));
  EXPECT_EQ(m.Flags, unsigned(MB_OK | MB_ICONERROR));
  EXPECT_TRUE(view->Modified);
  EXPECT_EQ(view->Rom, edited);
  // The names that may remain in the folder. The set is compared after the failed save and again
  // after the good one, so a backup must survive the second save as well.
  std::set<std::string> left{"game.bin"};
  if (c.OldBytesInBackup) {
    std::set<std::string> entries = Entries(dir.Path() / "roms");
    // The test doesn't know the backup's name in advance and finds it by elimination: of two
    // entries, the one left after erasing game.bin is the backup. Any other count would make that
    // guess wrong, so the test stops here.
    ASSERT_EQ(entries.size(), 2u);
    entries.erase("game.bin");
    const fs::path backup = dir.Path() / "roms" / *entries.begin();
    left.insert(*entries.begin());
    EXPECT_EQ(test::ReadFileBytes(backup), old);
    EXPECT_EQ(m.Text, QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν αποθηκεύτηκε. Τα προηγούμενα "
                                     "περιεχόμενά του φυλάχτηκαν στο αρχείο '%2'.\n(%3)")
                          .arg(view->FileName, QString::fromStdString(backup.string()), c.Reason));
  } else {
    // This also covers the rewrite in place that fails once: the old bytes must be back under the
    // same name, with no backup beside it.
    EXPECT_EQ(test::ReadFileBytes(path), old);
    EXPECT_EQ(m.Text, QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν αποθηκεύτηκε. Το αρχείο στο δίσκο "
                                     "έμεινε όπως ήταν.\n(%2)")
                          .arg(view->FileName, c.Reason));
  }
  EXPECT_EQ(Entries(dir.Path() / "roms"), left);

  // Once the disk behaves, the same view saves, and closes without a question;
  // a backup of the old bytes stays until the user decides on it.
  Scripted().Messages.clear();
  MainForm->Save1Click();
  EXPECT_TRUE(Scripted().Messages.empty());
  EXPECT_FALSE(view->Modified);
  EXPECT_EQ(test::ReadFileBytes(path), edited);
  EXPECT_EQ(Entries(dir.Path() / "roms"), left);
  MainForm->Close1Click();
  ProcessEvents();
  EXPECT_TRUE(Scripted().Messages.empty());
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, so a new
// row's Name has to keep to that.
INSTANTIATE_TEST_SUITE_P(, SaveFaultForm, testing::ValuesIn(kFormFaults),
                         [](const testing::TestParamInfo<FormFault>& info) { return std::string(info.param.Name); });

TEST_F(SaveFaultsForm, PaletteSaveNamesTheBackupThatHoldsTheOldPalette) {
  const Bytes oldPalette = {'V', 'R', 'P', 0, 1, 2, 3, 4, 5, 6};
  const std::string vrp = dir.Write("game.VRP", oldPalette);
  // The link exists before the save, so game.VRP already has two names when the palette is
  // written.
  fs::create_hard_link(vrp, dir.Path() / "shared.VRP");  // rewritten in place
  TChildForm* view = Open("game.bin", test::RandomBytes(0x4000, 2));
  ASSERT_NE(view, nullptr);
  test::FaultyFileSystem faulty;
  // Both faults carry EIO, so the reason in the message is the same whichever of them is reported.
  faulty.Faults = {{FsCall::Truncate, On::Target, 1, EIO}, {FsCall::Open, On::Target, 3, EIO}};
  {
    test::FileSystemScope scope(faulty);
    // The view's own Save1Click writes the palette, game.VRP next to game.bin, while
    // MainForm->Save1Click writes the ROM.
    view->Save1Click();
  }
  ASSERT_EQ(Scripted().Messages.size(), 1u);
  std::set<std::string> entries = Entries(dir.Path());
  // Here the whole test folder is listed, so the three files the test made are taken out by name
  // and what remains must be the backup.
  for (const char* own : {"game.bin", "game.VRP", "shared.VRP"}) entries.erase(own);
  ASSERT_EQ(entries.size(), 1u);
  const fs::path backup = dir.Path() / *entries.begin();
  EXPECT_EQ(test::ReadFileBytes(backup), oldPalette);
  EXPECT_EQ(Scripted().Messages[0].Text,
            QStringLiteral("Πρόβλημα: η παλέτα δεν αποθηκεύτηκε στο αρχείο '%1'. Τα προηγούμενα "
                           "περιεχόμενά του φυλάχτηκαν στο αρχείο '%2'.\n(%3)")
                .arg(PathOf("game.VRP"), QString::fromStdString(backup.string()), kDiskError));
}

TEST_F(SaveFaultsForm, FileDeletedWhileOpenComesBackWithTheModeItHadAtOpening) {
  // A fixed umask makes the results independent of the environment: a file created with 0666 ends
  // up as 0666 & ~022 = 0644. The 0666 round therefore passes only if the mode is set again after
  // creation, as creation alone would give 0644.
  const mode_t mask = ::umask(022);
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0666}}) {
    // The trace prints the mode in decimal, so 0600 appears as 384, 0640 as 416 and 0666 as 438.
    SCOPED_TRACE(mode);
    const std::string path = dir.Write("gone.gb", test::RandomBytes(0x8000, 3));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    TChildForm* view = OpenPath(PathOf("gone.gb"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FileMode, mode);
    Workspace->Write(view, 0x200, 0x200 + 1, [&] { view->RomData[0x200] ^= 1; });
    view->Modified = true;
    fs::remove(path);
    MainForm->Save1Click();
    EXPECT_TRUE(Scripted().Messages.empty());
    EXPECT_FALSE(view->Modified);
    EXPECT_EQ(test::ReadFileBytes(path), view->Rom);
    EXPECT_EQ(ModeOf(path), mode);
    // Save as to a new name makes a new file as new files are made.
    Scripted().FileAnswers.push_back(PathOf("copy.gb"));
    MainForm->SaveAs1Click();
    // The same 0644 is expected in every round, so the 0600 or 0666 of the first file must not
    // carry over to the new name.
    EXPECT_EQ(ModeOf(dir.Path() / "copy.gb"), 0644u);
    EXPECT_EQ(view->FileMode, mode_t{0644});
    MainForm->Close1Click();
    ProcessEvents();
    // Without this the next round would save over an existing copy.gb and no longer test a new
    // name.
    fs::remove(dir.Path() / "copy.gb");
  }
  ::umask(mask);
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
 public:
  int Paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    // Returning false lets the event go on to the widget, so counting doesn't stop the painting.
    return false;
  }
};

TEST_F(SaveFaultsForm, LongSaveShowsProgressPaintsAndHoldsEverythingElse) {
  // Four chunks of a megabyte; each write to the temporary file takes 200 ms on the clock.
  TChildForm* view = OpenEdited("big.bin", test::RandomBytes(4 << 20, 5));
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, 30));  // a tile in the editor
  ASSERT_EQ(EditForm->OwnerView, view);
  const QString panels[] = {MainForm->StatusPanel(0), MainForm->StatusPanel(1), MainForm->StatusPanel(2)};
  const int32_t offset = view->Offset;
  const int undo = view->Undo.UndoCount;
  PaintCounter counter;
  view->installEventFilter(&counter);

  // What the user tries while the save runs.
  const auto tryEverything = [&] {
    // QTest delivers its keys and clicks at once, from inside the running save. The key posted at
    // the end waits in the queue instead; it must be dropped too, or the view would move when
    // events are processed after the save.
    QTest::keyClick(MainForm, Qt::Key_S, Qt::ControlModifier);  // save again
    MainForm->Save1Click();
    MainForm->SaveAs1Click();
    view->Save1Click();                                          // the palette
    for (int x = 0; x < 8; ++x) {                                // strokes in the editor
      QTest::mouseClick(EditForm, Qt::LeftButton, {}, QPoint(x * 16 + 8, 8));
      QTest::mouseClick(EditForm, Qt::RightButton, {}, QPoint(x * 16 + 8, 24));
    }
    QTest::keyClick(view, Qt::Key_PageDown);                     // moving on
    QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier));
  };

  test::FaultyFileSystem slow;
  int writes = 0;
  Bytes atStart;
  QString progress;
  int paintsBefore = 0, paintsDuring = 0;
  // The starting values are the failing ones. If the third write never came, the checks below
  // would fail and not pass by accident.
  bool closedView = true, closedProgram = true, runningSeen = false;
  slow.Before = [&](FsCall call, const std::string& path) {
    if (call != FsCall::Write || test::FaultyFileSystem::Kind(path) != On::Temporary) return;
    // The clock is simulated, so nothing really waits. It has moved on by 200, 400, 600 and 800 ms
    // as the four writes begin.
    Scripted().Tick += 200;
    switch (++writes) {
      case 1:
        atStart = test::RomBytes(view);
        break;
      case 2:
        paintsBefore = counter.Paints;
        // update() merely queues a paint. The count can rise by the third write only if the save
        // lets events through between the two writes.
        view->update();  // the next progress report paints it
        break;
      case 3:
        paintsDuring = counter.Paints;
        runningSeen = SaveRunning();
        // Two of the four megabytes are written when the third write begins, which gives the 50%
        // expected below.
        progress = MainForm->statusBar()->currentMessage();
        tryEverything();
        closedView = MainForm->SubWindowOf(view)->close();
        closedProgram = MainForm->close();
        break;
    }
  };
  {
    test::FileSystemScope scope(slow);
    MainForm->Save1Click();
  }
  ProcessEvents();

  // A second save let in by the attempts would add writes to this count.
  EXPECT_EQ(writes, 4);
  EXPECT_TRUE(runningSeen);
  EXPECT_FALSE(SaveRunning());
  EXPECT_EQ(progress, QStringLiteral("Αποθήκευση του big.bin... 50%"));
  EXPECT_GT(paintsDuring, paintsBefore);
  // One save, of the bytes it started with; nothing else happened.
  EXPECT_EQ(slow.Count(FsCall::Rename), 1);
  EXPECT_EQ(test::ReadFileBytes(dir.Path() / "big.bin"), atStart);
  EXPECT_EQ(view->Rom, atStart);
  EXPECT_EQ(view->Undo.UndoCount, undo);
  EXPECT_EQ(view->Offset, offset);
  EXPECT_FALSE(view->Modified);
  // Both close attempts must be refused without a question, and the Save as attempt must not get
  // as far as its dialog.
  EXPECT_TRUE(Scripted().Messages.empty());
  EXPECT_TRUE(Scripted().FileDialogs.empty());
  EXPECT_FALSE(closedView);
  EXPECT_FALSE(closedProgram);
  EXPECT_EQ(MainForm->MDIChildCount(), 1);
  EXPECT_TRUE(MainForm->isVisible());
  EXPECT_FALSE(fs::exists(PathOf("big.VRP").toStdString()));
  // The status bar shows its panels again, as they were.
  EXPECT_EQ(MainForm->statusBar()->currentMessage(), QString());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(MainForm->StatusPanel(i), panels[i]) << i;
    EXPECT_TRUE(MainForm->StatusPanels[size_t(i)]->isVisible()) << i;
  }

  // Afterwards the same actions do what they do.
  tryEverything();
  ProcessEvents();
  // These checks show that the attempts do have an effect when no save runs, so the unchanged
  // values above really come from the save holding them back.
  EXPECT_GT(view->Undo.UndoCount, undo);
  EXPECT_NE(view->Offset, offset);
  EXPECT_TRUE(fs::exists(PathOf("big.VRP").toStdString()));
  EXPECT_EQ(Scripted().FileDialogs.size(), 1u);  // Save as asked for a name
}

TEST_F(SaveFaultsForm, ShortSaveShowsNoProgress) {
  TChildForm* view = OpenEdited("small.bin", test::RandomBytes(3 << 20, 6));
  ASSERT_NE(view, nullptr);
  test::FaultyFileSystem quick;
  // The starting text differs from the empty string expected at the end, so the test fails if no
  // write was seen. Every write overwrites it, which leaves the state just before the last one.
  QString seen = QStringLiteral("none");
  quick.Before = [&](FsCall call, const std::string& path) {
    if (call == FsCall::Write && test::FaultyFileSystem::Kind(path) == On::Temporary) {
      // Three megabytes in chunks of one take 150 ms on the simulated clock, against 600 ms when
      // the long save's progress is read.
      Scripted().Tick += 50;
      seen = MainForm->statusBar()->currentMessage();
    }
  };
  test::FileSystemScope scope(quick);
  MainForm->Save1Click();
  EXPECT_EQ(seen, QString());
  EXPECT_FALSE(view->Modified);
}

}  // namespace
}  // namespace vorbelle
