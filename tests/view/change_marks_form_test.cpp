// What differs from the file as last opened or saved, as the user sees it:
// the outlines over the changed tiles after every kind of write, their count
// in the status bar, the walk from one changed tile to the next, the revert
// of a selection, and the one undo of the last block written.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <map>
#include <set>

#include "journal/byte_hash.h"
#include "arranger/arranger_test_support.h"
#include "editor/edit_form.h"
#include "picture/bmp_write.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "view/paste_block_widget.h"

namespace vorbelle {
namespace {

using test::BytesAt;
using test::Cell;
using test::FormsTest;
using test::Mouse;
using test::OffsetOf;
using test::Place;
using Bytes = std::vector<uint8_t>;
using Cells = std::set<std::pair<int, int>>;  // (column, row) of the page

constexpr int32_t kGbStart = 0x150;        // the first tile a Game Boy view shows
constexpr int32_t kGbPage = 16 * 16 * 16;  // a page of 16 x 16 tiles

// The cells the user sees outlined: those where the window shows other
// pixels than the page's picture.
Cells OutlinedCells(TChildForm* v) {
  const QImage shown = v->grab(v->BackBuffer.rect()).toImage().convertToFormat(QImage::Format_RGB32);
  Cells outlined;
  for (int r = 0; r < v->Rows; ++r)
    for (int c = 0; c < v->Cols; ++c) {
      bool differs = false;
      for (int y = r * v->CellHeight; y < (r + 1) * v->CellHeight && !differs; ++y)
        for (int x = c * v->CellWidth; x < (c + 1) * v->CellWidth && !differs; ++x)
          differs = shown.pixel(x, y) != v->BackBuffer.pixel(x, y);
      if (differs) outlined.insert({c, r});
    }
  return outlined;
}

// What the window itself shows where the view lies: the pixels the view
// painted into the window, where a grab of the view paints into a pixmap of
// its own. The offscreen platform grabs a window from those pixels.
QImage ShownInWindow(TChildForm* v) {
  QWidget* window = v->window();
  const QPoint at = v->mapTo(window, QPoint(0, 0));
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), v->BackBuffer.width(), v->BackBuffer.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The cells of the page whose bytes differ from the file's, by a comparison
// of every byte.
Cells CellsDifferingFrom(const TChildForm* v, const Bytes& file) {
  Cells cells;
  for (int r = 0; r < v->Rows; ++r)
    for (int c = 0; c < v->Cols; ++c) {
      const int64_t at = OffsetOf(v, c, r);
      for (int64_t i = at; i < at + v->BytesPerTile && i < v->RomSize; ++i)
        if (v->RomData[i] != file[size_t(i)]) {
          cells.insert({c, r});
          break;
        }
    }
  return cells;
}

int64_t BytesDifferingFrom(const TChildForm* v, const Bytes& file) {
  int64_t n = 0;
  for (int32_t i = 0; i < v->RomSize; ++i) n += v->RomData[i] != file[size_t(i)];
  return n;
}

// A count as the Greek locale writes it: dots between groups of three.
QString Grouped(int64_t n) {
  QString digits = QString::number(n);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char('.'));
  return digits;
}

class ChangeMarksForm : public FormsTest {
 public:
  const test::TempDir& Folder() const { return dir; }
  // A Game Boy image of pseudo-random tiles, four pages after the header,
  // shown at 2x where the mouse can reach every cell.
  TChildForm* OpenGb(const std::string& name, uint32_t seed = 41) {
    file = test::RandomBytes(size_t(kGbStart + 4 * kGbPage), seed);
    TChildForm* v = Open(name, file);
    EXPECT_NE(v, nullptr);
    if (!v) return nullptr;
    Place(v, test::LeftPlace);
    MainForm->resize(800, 600);
    ProcessEvents();
    return v;
  }
  // Keys go to the view as they do when the user types into it.
  void Type(TChildForm* v, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm, 1000));
    MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(v));
    v->setFocus();
    QTest::keyClick(v, key, modifiers);
  }
  void ShowMarks(TChildForm* v) {
    if (!v->Changes1->isChecked()) v->Changes1->trigger();
    ASSERT_TRUE(v->Changes1->isChecked());
  }
  // Copies cells [c0, c1) x [r0, r1) with a right drag and Ctrl+C, and floats them with Ctrl+V.
  void CopyAndPaste(TChildForm* v, int c0, int r0, int c1, int r1) {
    mouse.Press(v, Qt::RightButton, Cell(v, c0, r0));
    mouse.Move(v, Cell(v, c1 - 1, r1 - 1));
    mouse.Release(v, Qt::RightButton, Cell(v, c1 - 1, r1 - 1));
    Type(v, Qt::Key_C, Qt::ControlModifier);
    Type(v, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(v->Placing);
  }
  // Moves the floating block's top-left tile onto cell (c, r) and places it
  // with a left press on cell (pc, pr).
  void PlaceBlock(TChildForm* v, int c, int r, int pc, int pr) {
    const QPoint grab(2, 2);
    mouse.Press(v->PastePanel, Qt::LeftButton, grab);
    mouse.Move(v, QPoint(c * v->CellWidth, r * v->CellHeight) + grab);
    mouse.Release(v, Qt::LeftButton, QPoint(c * v->CellWidth, r * v->CellHeight) + grab);
    ASSERT_EQ(v->PasteCol, c);
    ASSERT_EQ(v->PasteRow, r);
    mouse.Click(v, Qt::LeftButton, Cell(v, pc, pr));
    ASSERT_FALSE(v->Placing);
  }
  // A stroke in the tile editor over its top row of pixels, on the tile of cell (c, r).
  void Stroke(TChildForm* v, int c, int r) {
    mouse.Click(v, Qt::LeftButton, Cell(v, c, r));
    ASSERT_TRUE(EditForm->Holds(v, OffsetOf(v, c, r)));
    mouse.Press(EditForm, Qt::LeftButton, QPoint(8, 8));
    for (int x = 24; x < 128; x += 16) mouse.Move(EditForm, QPoint(x, 8));
    mouse.Release(EditForm, Qt::LeftButton, QPoint(120, 8));
  }
  Bytes Image(const TChildForm* v) const { return test::RomBytes(v); }
  // Closes a view, edits and all, before the next case opens its own.
  void CloseWithoutSaving(TChildForm* v) {
    v->Modified = false;
    v->RequestClose();
    ProcessEvents();
  }

  Bytes file;  // the bytes the image was opened with
  Mouse mouse;
};

// Every writer's tiles are outlined at once, exactly those whose bytes differ
// from the file; an undo back to the file's bytes and a save take them away.
TEST_F(ChangeMarksForm, EveryWriteOutlinesTheTilesItChangedAndOnlyThose) {
  struct Case {
    const char* name;
    std::function<void(ChangeMarksForm&, TChildForm*)> write;
    Cells expected;
  };
  const Case cases[] = {
      {"a stroke in the editor", [](ChangeMarksForm& t, TChildForm* v) { t.Stroke(v, 3, 2); }, {{3, 2}}},
      {"a drop", [](ChangeMarksForm& t, TChildForm* v) { t.mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 4, 6)); },
       {{4, 6}}},
      {"a paste placed by a press",
       [](ChangeMarksForm& t, TChildForm* v) {
         t.CopyAndPaste(v, 10, 10, 12, 11);
         t.PlaceBlock(v, 1, 1, 8, 12);
       },
       {{1, 1}, {2, 1}}},
      {"a picture placed by a press",
       [](ChangeMarksForm& t, TChildForm* v) {
         IndexedPicture picture;
         picture.Width = 16;
         picture.Height = 8;
         for (int i = 0; i < 128; ++i) picture.Pixels.push_back(uint8_t(i % 3));
         test::Scripted().FileAnswers.push_back(QString::fromStdString(t.Folder().Write("two.bmp", WriteBmp8(picture))));
         test::Scripted().MessageAnswers.push_back(IDYES);  // its colours are not the row's: by index
         v->ImportBitmap1->trigger();
         ASSERT_TRUE(v->Placing);
         t.PlaceBlock(v, 6, 0, 12, 12);
       },
       {{6, 0}, {7, 0}}},
      {"a stroke and its undo",
       [](ChangeMarksForm& t, TChildForm* v) {
         t.Stroke(v, 3, 2);
         QTest::mouseClick(EditForm->SpeedButton4, Qt::LeftButton);
       },
       {}},
      {"a drop and its undo",
       [](ChangeMarksForm& t, TChildForm* v) {
         t.mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 4, 6));
         t.Type(v, Qt::Key_Z, Qt::ControlModifier);
       },
       {}},
      {"a paste and its undo",
       [](ChangeMarksForm& t, TChildForm* v) {
         t.CopyAndPaste(v, 10, 10, 12, 11);
         t.PlaceBlock(v, 1, 1, 8, 12);
         t.Type(v, Qt::Key_Z, Qt::ControlModifier);
       },
       {}},
      {"two drops, then a save",
       [](ChangeMarksForm& t, TChildForm* v) {
         t.mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 4, 6));
         t.mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 14, 0));
         ASSERT_EQ(OutlinedCells(v), (Cells{{4, 6}, {14, 0}}));
         t.Type(v, Qt::Key_S, Qt::ControlModifier);
         ASSERT_FALSE(v->Modified);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChildForm* v = OpenGb("marks.gb");
    ASSERT_NE(v, nullptr);
    ShowMarks(v);
    ASSERT_EQ(OutlinedCells(v), Cells{});
    c.write(*this, v);
    const Bytes now = test::ReadFileBytes(v->FileName.toStdString());  // the file as last saved
    EXPECT_EQ(CellsDifferingFrom(v, now), c.expected);
    EXPECT_EQ(OutlinedCells(v), c.expected);
    CloseWithoutSaving(v);
  }
}

// With the marks off nothing is drawn over the page; turned on later they
// show what was written meanwhile, from the writes alone.
TEST_F(ChangeMarksForm, TheMarksShowOnlyWhileTheItemIsCheckedAndKnowWhatHappenedMeanwhile) {
  TChildForm* v = OpenGb("off.gb");
  ASSERT_NE(v, nullptr);
  mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 2, 3));
  EXPECT_EQ(OutlinedCells(v), Cells{});
  EXPECT_FALSE(MainForm->ChangesPanel->isVisible());
  Type(v, Qt::Key_D, Qt::ControlModifier);  // View > "Αλλαγές"
  ASSERT_TRUE(v->Changes1->isChecked());
  EXPECT_EQ(OutlinedCells(v), (Cells{{2, 3}}));
  EXPECT_TRUE(MainForm->ChangesPanel->isVisible());
  Type(v, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(OutlinedCells(v), Cells{});
  EXPECT_FALSE(MainForm->ChangesPanel->isVisible());
}

// The status bar counts the bytes that differ from the file, after each write.
TEST_F(ChangeMarksForm, TheStatusBarCountsTheBytesThatDiffer) {
  TChildForm* v = OpenGb("count.gb");
  ASSERT_NE(v, nullptr);
  ShowMarks(v);
  const auto expectCount = [&](const char* after) {
    SCOPED_TRACE(after);
    const int64_t n = BytesDifferingFrom(v, file);
    EXPECT_EQ(MainForm->ChangesPanel->text(),
              n == 1 ? QStringLiteral("1 byte διαφέρει") : Grouped(n) + QStringLiteral(" bytes διαφέρουν"));
    return n;
  };
  EXPECT_EQ(expectCount("opening"), 0);
  // Opened, the image is its own file: not copied until the first write (nor
  // hashed, but for this file, written just now, whose times cannot tell).
  EXPECT_FALSE(v->Changes.Kept());
  // One byte, written as a writer does: through the road.
  Workspace->Write(v, kGbStart + 5, kGbStart + 6, [&] { v->RomData[kGbStart + 5] ^= 0x10; });
  EXPECT_EQ(expectCount("one byte"), 1);
  EXPECT_EQ(Bytes(v->FileBytes().begin(), v->FileBytes().end()), file);
  EXPECT_TRUE(v->DiskState.HashKnown);
  EXPECT_EQ(v->DiskState.Hash, HashBytes(file));
  mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 2, 3));
  expectCount("a drop");
  CopyAndPaste(v, 0, 4, 16, 12);
  PlaceBlock(v, 0, 0, 0, 15);
  EXPECT_GT(expectCount("a block of 16 x 8 tiles"), 1000);
  Type(v, Qt::Key_Z, Qt::ControlModifier);
  expectCount("its undo");
  // Another view's count is its own, and comes back with its view.
  TChildForm* other = OpenGb("other.gb", 42);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(MainForm->ChangesPanel->isVisible());  // its marks are off
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(v));
  file = test::ReadFileBytes(v->FileName.toStdString());
  expectCount("back in the first view");
}

// F8 and Shift+F8 visit the changed tiles in order, across pages, taking each
// into the tile editor, and stop at either end.
TEST_F(ChangeMarksForm, NextAndPreviousVisitEveryChangedTileAcrossPagesAndStopAtTheEnds) {
  TChildForm* v = OpenGb("walk.gb");
  ASSERT_NE(v, nullptr);
  ShowMarks(v);
  const int32_t row = v->BytesPerRow;
  // Tiles changed on page 0, twice on page 2, and the image's last tile.
  const int32_t tiles[] = {kGbStart + 2 * row + 3 * 16, kGbStart + 2 * kGbPage + 1 * 16,
                           kGbStart + 2 * kGbPage + 9 * row + 7 * 16, kGbStart + 4 * kGbPage - 16};
  for (int32_t t : tiles) {
    Workspace->Write(v, t + 7, t + 8, [&] { v->RomData[t + 7] ^= 0xFF; });
  }
  struct Step {
    Qt::KeyboardModifiers modifiers;
    int tile;        // index into tiles, or -1 for "no more"
    int32_t offset;  // where the view stands after it
  };
  const int32_t last = kGbStart + 3 * kGbPage;  // the scroll range's end
  const Step steps[] = {
      {Qt::NoModifier, 0, kGbStart},                      // on the page already
      {Qt::NoModifier, 1, kGbStart + 2 * kGbPage},        // its row at the top
      {Qt::NoModifier, 2, kGbStart + 2 * kGbPage},        // on that page
      {Qt::NoModifier, 3, last},                          // as far as the range goes
      {Qt::NoModifier, -1, last},                         // no more after it
      {Qt::ShiftModifier, 2, kGbStart + 2 * kGbPage + 9 * row},
      {Qt::ShiftModifier, 1, kGbStart + 2 * kGbPage},
      {Qt::ShiftModifier, 0, kGbStart + 2 * row},
      {Qt::ShiftModifier, -1, kGbStart + 2 * row},        // none before it
      {Qt::NoModifier, 1, kGbStart + 2 * kGbPage},        // and forward again
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    MainForm->statusBar()->clearMessage();
    Type(v, Qt::Key_F8, s.modifiers);
    EXPECT_EQ(v->Offset, s.offset);
    if (s.tile < 0) {
      EXPECT_EQ(MainForm->statusBar()->currentMessage(),
                s.modifiers.testFlag(Qt::ShiftModifier) ? QStringLiteral("Δεν υπάρχει άλλη αλλαγή πριν από αυτό το σημείο")
                            : QStringLiteral("Δεν υπάρχει άλλη αλλαγή μετά από αυτό το σημείο"));
      continue;
    }
    const int32_t t = tiles[s.tile];
    EXPECT_EQ(v->ChangeTile, t);
    EXPECT_TRUE(EditForm->Holds(v, t));
    EXPECT_EQ(v->CurrentTile, t);
    // The tile is on the page, outlined.
    const int32_t cell = (t - v->Offset) / v->BytesPerTile;
    EXPECT_TRUE(OutlinedCells(v).count({cell % v->Cols, cell / v->Cols}));
  }
}

// The tiles of a page that starts inside a tile are other tiles: the walk
// goes by the tiles the page shows.
TEST_F(ChangeMarksForm, TheWalkFollowsTheTilesThePageShows) {
  TChildForm* v = OpenGb("phase.gb");
  ASSERT_NE(v, nullptr);
  ShowMarks(v);
  const int32_t changed = kGbStart + 3 * 16;  // tile 3 of the first row, all 16 bytes
  Workspace->Write(v, changed, changed + 16, [&] {
    for (int i = 0; i < 16; ++i) v->RomData[changed + i] ^= 0x0F;
  });
  Type(v, Qt::Key_Right, Qt::ControlModifier);  // one byte on: every tile starts a byte later
  ASSERT_EQ(v->Offset, kGbStart + 1);
  EXPECT_EQ(OutlinedCells(v), (Cells{{2, 0}, {3, 0}}));  // both hold bytes of the changed one
  Type(v, Qt::Key_F8);
  EXPECT_EQ(v->ChangeTile, kGbStart + 1 + 2 * 16);
  Type(v, Qt::Key_F8);
  EXPECT_EQ(v->ChangeTile, kGbStart + 1 + 3 * 16);
  MainForm->statusBar()->clearMessage();
  Type(v, Qt::Key_F8);
  EXPECT_EQ(v->ChangeTile, kGbStart + 1 + 3 * 16);
  EXPECT_FALSE(MainForm->statusBar()->currentMessage().isEmpty());
}

// Nothing changed: the walk says so and stays.
TEST_F(ChangeMarksForm, WithoutChangesTheWalkSaysSo) {
  TChildForm* v = OpenGb("none.gb");
  ASSERT_NE(v, nullptr);
  for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    MainForm->statusBar()->clearMessage();
    Type(v, Qt::Key_F8, m);
    EXPECT_EQ(v->Offset, kGbStart);
    EXPECT_EQ(MainForm->statusBar()->currentMessage(),
              QStringLiteral("Δεν υπάρχουν αλλαγές από το αρχείο όπως ανοίχτηκε ή αποθηκεύτηκε"));
  }
}

// Edit > "Επαναφορά επιλογής" writes the file's bytes over the selected tiles
// only, and Ctrl+Z takes the revert back.
TEST_F(ChangeMarksForm, RevertingASelectionWritesBackTheFilesBytesAndCanBeUndone) {
  TChildForm* v = OpenGb("revert.gb");
  ASSERT_NE(v, nullptr);
  ShowMarks(v);
  mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 1, 1));
  mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 3, 2));
  Stroke(v, 12, 12);
  ASSERT_EQ(OutlinedCells(v), (Cells{{1, 1}, {3, 2}, {12, 12}}));
  const Bytes edited = Image(v);
  // Cells (0, 0) .. (5, 3): the two dropped tiles, not the stroke.
  mouse.Press(v, Qt::RightButton, Cell(v, 0, 0));
  mouse.Move(v, Cell(v, 5, 3));
  mouse.Release(v, Qt::RightButton, Cell(v, 5, 3));
  emit v->Edit1->aboutToShow();
  ASSERT_TRUE(v->RevertSelection1->isEnabled());
  v->RevertSelection1->trigger();
  emit v->Edit1->aboutToHide();
  EXPECT_EQ(OutlinedCells(v), (Cells{{12, 12}}));
  Bytes expected = file;
  const int32_t stroked = OffsetOf(v, 12, 12);
  std::copy(edited.begin() + stroked, edited.begin() + stroked + 16, expected.begin() + stroked);
  EXPECT_EQ(Image(v), expected);
  EXPECT_TRUE(v->Modified);

  Type(v, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Image(v), edited);
  EXPECT_EQ(OutlinedCells(v), (Cells{{1, 1}, {3, 2}, {12, 12}}));
  Type(v, Qt::Key_Z, Qt::ControlModifier);  // one level: nothing more
  EXPECT_EQ(Image(v), edited);
}

// A revert of tiles that do not differ writes nothing, and the last block's
// undo stays; without a selection the item is greyed.
TEST_F(ChangeMarksForm, RevertingUnchangedTilesKeepsTheLastUndo) {
  TChildForm* v = OpenGb("same.gb");
  ASSERT_NE(v, nullptr);
  mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 1, 1));
  ASSERT_TRUE(Workspace->DropUndoValid);
  const Bytes dropped = Image(v);
  emit v->Edit1->aboutToShow();
  EXPECT_FALSE(v->RevertSelection1->isEnabled());
  emit v->Edit1->aboutToHide();
  mouse.Click(v, Qt::RightButton, Cell(v, 7, 7));  // a tile the drop did not touch
  v->RevertSelection1Click();
  EXPECT_EQ(Image(v), dropped);
  EXPECT_TRUE(Workspace->DropUndoValid);
  Type(v, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Image(v), file);
}

// The one undo serves whichever block came last: a paste over a drop, a drop
// over a paste, a revert over either.
TEST_F(ChangeMarksForm, CtrlZUndoesTheLastBlockWhicheverItWas) {
  struct Case {
    const char* name;
    std::function<void(ChangeMarksForm&, TChildForm*)> first, last;
  };
  const auto drop = [](ChangeMarksForm& t, TChildForm* v) { t.mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 2, 1)); };
  const auto paste = [](ChangeMarksForm& t, TChildForm* v) {
    t.CopyAndPaste(v, 10, 10, 14, 12);
    t.PlaceBlock(v, 1, 0, 15, 15);  // cells (1, 0) .. (4, 1): over the drop's (2, 1)
  };
  const Case cases[] = {
      {"a paste over a drop", drop, paste},
      {"a drop over a paste", paste, drop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChildForm* v = OpenGb("undo.gb");
    ASSERT_NE(v, nullptr);
    c.first(*this, v);
    const Bytes between = Image(v);
    c.last(*this, v);
    ASSERT_NE(Image(v), between);
    // The press that placed a block picked a tile too: the block's undo stays.
    emit v->Edit1->aboutToShow();
    EXPECT_TRUE(v->Undodrop1->isEnabled());
    emit v->Edit1->aboutToHide();
    Type(v, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Image(v), between);
    Type(v, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Image(v), between);  // one level only
    CloseWithoutSaving(v);
  }
}

// A block placed near the image's end writes only its tiles inside the image,
// and its undo puts back exactly those.
TEST_F(ChangeMarksForm, TheUndoOfABlockAtTheImagesEndPutsBackWhatItWrote) {
  TChildForm* v = OpenGb("end.gb");
  ASSERT_NE(v, nullptr);
  CopyAndPaste(v, 0, 0, 4, 2);
  Type(v, Qt::Key_End);
  ASSERT_EQ(v->Offset, v->RomSize - v->BytesPerPage);
  const Bytes before = Image(v);
  PlaceBlock(v, 13, 15, 0, 0);  // cells 13..16 of the last row: three tiles inside
  Bytes expected = before;
  const int32_t at = OffsetOf(v, 13, 15);
  std::copy(file.begin() + kGbStart, file.begin() + kGbStart + 3 * 16, expected.begin() + at);
  ASSERT_EQ(Image(v), expected);
  ASSERT_EQ(Workspace->DropUndoRuns.size(), 1u);
  EXPECT_EQ(Workspace->DropUndoRuns[0].Begin, at);
  EXPECT_EQ(Workspace->DropUndoRuns[0].End, v->RomSize);
  Type(v, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Image(v), before);
}

// The undo puts back the block's own tiles only: a tile between its rows,
// edited since through the arranger (whose pick keeps the undo), keeps its edit.
TEST_F(ChangeMarksForm, TheUndoOfABlockLeavesTheTilesBetweenItsRows) {
  TChildForm* v = OpenGb("rows.gb");
  ASSERT_NE(v, nullptr);
  mouse.Drag(v, Cell(v, 5, 0), ClipForm, test::ArrangerCell(0, 0));
  CopyAndPaste(v, 10, 10, 12, 12);
  const Bytes before = Image(v);
  PlaceBlock(v, 1, 0, 15, 15);  // rows 0 and 1, columns 1 and 2; (5, 0) lies between them
  const Bytes placed = Image(v);
  mouse.Click(ClipForm, Qt::LeftButton, test::ArrangerCell(0, 0));
  ASSERT_TRUE(EditForm->Holds(v, OffsetOf(v, 5, 0)));
  ASSERT_TRUE(Workspace->DropUndoValid);
  mouse.Press(EditForm, Qt::LeftButton, QPoint(8, 8));
  for (int x = 24; x < 128; x += 16) mouse.Move(EditForm, QPoint(x, 8));
  mouse.Release(EditForm, Qt::LeftButton, QPoint(120, 8));
  const Bytes stroked = BytesAt(v, OffsetOf(v, 5, 0), 16);
  const int32_t between = OffsetOf(v, 5, 0);
  ASSERT_NE(stroked, Bytes(placed.begin() + between, placed.begin() + between + 16));
  Type(v, Qt::Key_Z, Qt::ControlModifier);
  Bytes expected = before;
  std::copy(stroked.begin(), stroked.end(), expected.begin() + between);
  EXPECT_EQ(Image(v), expected);
  EXPECT_NE(placed, expected);
}

// A block placed where no tile of the image lies writes nothing and leaves
// the last undo as it was.
TEST_F(ChangeMarksForm, ABlockThatWritesNothingKeepsTheLastUndo) {
  file = test::RandomBytes(size_t(kGbStart + 100 * 16), 43);  // 100 tiles: the page runs past the end
  TChildForm* v = Open("short.gb", file);
  ASSERT_NE(v, nullptr);
  Place(v, test::LeftPlace);
  MainForm->resize(800, 600);
  ProcessEvents();
  mouse.Drag(v, Cell(v, 1, 0), v, Cell(v, 2, 0));
  ASSERT_TRUE(Workspace->DropUndoValid);
  const Bytes dropped = Image(v);
  CopyAndPaste(v, 0, 0, 1, 1);
  mouse.Press(v->PastePanel, Qt::LeftButton, QPoint(2, 2));
  mouse.Move(v, QPoint(5 * v->CellWidth + 2, 10 * v->CellHeight + 2));  // tile 165
  mouse.Release(v, Qt::LeftButton, QPoint(5 * v->CellWidth + 2, 10 * v->CellHeight + 2));
  mouse.Click(v, Qt::RightButton, Cell(v, 0, 1));  // places it, and picks nothing
  ASSERT_FALSE(v->Placing);
  EXPECT_EQ(Image(v), dropped);
  EXPECT_TRUE(Workspace->DropUndoValid);
  Type(v, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Image(v), file);
}

// A new pick ends the chance to undo a block, as it ends a drop's.
TEST_F(ChangeMarksForm, APickAfterThePlacingPressEndsTheBlocksUndo) {
  TChildForm* v = OpenGb("pick.gb");
  ASSERT_NE(v, nullptr);
  CopyAndPaste(v, 10, 10, 12, 12);
  PlaceBlock(v, 0, 0, 8, 8);
  ASSERT_TRUE(Workspace->DropUndoValid);
  const Bytes placed = Image(v);
  mouse.Click(v, Qt::LeftButton, Cell(v, 5, 5));
  EXPECT_FALSE(Workspace->DropUndoValid);
  EXPECT_TRUE(Workspace->DropUndoBytes.empty());  // its bytes go with it
  Type(v, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Image(v), placed);
}

// The outlines are drawn over the window's picture only: the back buffer, a
// picture export and a copy are the same with the marks on and off.
TEST_F(ChangeMarksForm, TheMarksReachNeitherTheBackBufferNorAnExportNorACopy) {
  TChildForm* v = OpenGb("pixels.gb");
  ASSERT_NE(v, nullptr);
  mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 1, 1));
  mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 2, 1));
  const auto exported = [&](const std::string& name) {
    mouse.Press(v, Qt::RightButton, Cell(v, 0, 0));
    mouse.Move(v, Cell(v, 3, 2));
    mouse.Release(v, Qt::RightButton, Cell(v, 3, 2));
    test::Scripted().FileAnswers.push_back(PathOf(name));
    v->ExportBitmap1->trigger();
    Type(v, Qt::Key_C, Qt::ControlModifier);
    return std::make_pair(dir.Read(name),
                          Bytes(Workspace->ClipTiles.Bits, Workspace->ClipTiles.Bits + Workspace->ClipTiles.ImageSize));
  };
  const auto withoutMarks = exported("off.bmp");
  const QImage plain = v->BackBuffer;  // the page with its selection
  ShowMarks(v);
  v->FormPaint();  // composed again, marks and all
  ASSERT_EQ(OutlinedCells(v), (Cells{{1, 1}, {2, 1}}));
  EXPECT_EQ(v->BackBuffer, plain);
  const auto withMarks = exported("on.bmp");
  ASSERT_FALSE(withMarks.first.empty());
  EXPECT_EQ(withMarks.first, withoutMarks.first);
  EXPECT_EQ(withMarks.second, withoutMarks.second);
  // Each outline is the two colours, on the cell's inside, the grid left alone.
  const QImage shown = v->grab(v->BackBuffer.rect()).toImage().convertToFormat(QImage::Format_RGB32);
  const QRect cell(1 * v->CellWidth, 1 * v->CellHeight, v->CellWidth, v->CellHeight);
  std::set<QRgb> ring;
  for (int x = cell.left() + 1; x < cell.right(); ++x) ring.insert(shown.pixel(x, cell.top() + 1) & 0xFFFFFF);
  EXPECT_EQ(ring, (std::set<QRgb>{0x000000, 0xFFFFFF}));
  for (int x = cell.left(); x <= cell.right(); ++x)
    EXPECT_EQ(shown.pixel(x, cell.top()), v->BackBuffer.pixel(x, cell.top()));
}

// A paint of part of the view, or of a view partly under another window,
// writes the outlines where it paints exactly as a paint of the whole view
// shows them, and not one pixel elsewhere.
TEST_F(ChangeMarksForm, APaintOfPartOfTheViewShowsTheOutlinesThereAsAWholePaintDoes) {
  struct Case {
    const char* name;
    int zoom;
    std::function<QRegion(int cw, int ch)> part;  // what is painted, from the cells' size
    bool covered;                                  // another view lies over the view's right half
  };
  const Case cases[] = {
      {"a part cutting through cells and their rings", 2,
       [](int cw, int ch) { return QRegion(cw + cw / 2, ch + 1, 3 * cw, 2 * ch + ch / 2); }, false},
      {"two parts at once", 3,
       [](int cw, int ch) { return QRegion(2, 2, 2 * cw, ch) + QRegion(5 * cw + 3, 2 * ch + 2, 2 * cw, 3 * ch); },
       false},
      {"the whole view, its right half under another window", 3,
       [](int cw, int ch) { return QRegion(0, 0, 16 * cw, 16 * ch); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChildForm* v = OpenGb("part.gb");
    ASSERT_NE(v, nullptr);
    v->N4x1Click(v->SizeItems[c.zoom - 1]);
    ProcessEvents();
    // Rows 1 to 3 changed whole, outlines side by side, and one tile alone;
    // the first is visited, its outline on its cell's edge.
    const auto invert = [&](int64_t begin, int64_t end) {
      Workspace->Write(v, begin, end, [&] {
        for (int64_t i = begin; i < end; ++i) v->RomData[i] = uint8_t(~v->RomData[i]);
      });
    };
    invert(OffsetOf(v, 0, 1), OffsetOf(v, 0, 4));
    invert(OffsetOf(v, 6, 7), OffsetOf(v, 7, 7));
    ShowMarks(v);
    v->NextChange1->trigger();
    ProcessEvents();
    ASSERT_EQ(v->ChangeTile, OffsetOf(v, 0, 1));
    const QImage marked = ShownInWindow(v);
    ASSERT_NE(marked, v->BackBuffer);
    // The window's pixels are the view's own picture, as a grab paints it,
    // and as a paint into pixels of another kind composes it.
    EXPECT_EQ(marked, v->grab(v->BackBuffer.rect()).toImage().convertToFormat(QImage::Format_RGB32));
    QImage packed(v->BackBuffer.size(), QImage::Format_RGB888);
    v->render(&packed, QPoint(), QRegion(v->BackBuffer.rect()));
    EXPECT_EQ(packed.convertToFormat(QImage::Format_RGB32), marked);
    // The marks go, and come back without a paint: only the part shows them.
    v->Changes1->trigger();
    ProcessEvents();
    ASSERT_EQ(ShownInWindow(v), v->BackBuffer);
    TChildForm* other = nullptr;
    QRect cover;  // in the view's coordinates
    if (c.covered) {
      other = Open("over.gb", test::RandomBytes(file.size(), 5));
      ASSERT_NE(other, nullptr);
      QMdiSubWindow* sub = MainForm->SubWindowOf(other);
      sub->move(MainForm->SubWindowOf(v)->geometry().topLeft() + QPoint(v->BackBuffer.width() / 2, 0));
      ProcessEvents();
      cover = QRect(v->mapFromGlobal(sub->mapToGlobal(QPoint(0, 0))), sub->size()) & v->BackBuffer.rect();
      ASSERT_FALSE(cover.isEmpty());
    }
    const QImage before = ShownInWindow(v);
    v->Changes1->setChecked(true);
    const QRegion part = c.part(v->CellWidth, v->CellHeight);
    v->repaint(part);
    const QImage after = ShownInWindow(v);
    int wrong = 0;
    QPoint first;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x) {
        const bool painted = part.contains(QPoint(x, y)) && !cover.contains(x, y);
        if (after.pixel(x, y) != (painted ? marked : before).pixel(x, y) && wrong++ == 0) first = QPoint(x, y);
      }
    EXPECT_EQ(wrong, 0) << "first at " << first.x() << ", " << first.y();
    if (other) CloseWithoutSaving(other);
    CloseWithoutSaving(v);
  }
}

// Closing, saving, reading the file again: the marks start from the file each time.
TEST_F(ChangeMarksForm, ReadingTheFileAgainTakesItsBytesAsTheFile) {
  TChildForm* v = OpenGb("again.gb");
  ASSERT_NE(v, nullptr);
  ShowMarks(v);
  mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 1, 1));
  ASSERT_TRUE(Workspace->DropUndoValid);
  // Another program writes the file; the view reads it again.
  Bytes other = test::RandomBytes(file.size(), 77);
  dir.Write("again.gb", other);
  ASSERT_TRUE(v->ReloadImage());
  EXPECT_EQ(v->Changes.DifferingBytes(), 0);
  EXPECT_EQ(OutlinedCells(v), Cells{});
  // The undo of the drop would write the old file's bytes over the new ones.
  EXPECT_FALSE(Workspace->DropUndoValid);
  Type(v, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Image(v), other);
}

// The new commands take no key another command has.
TEST_F(ChangeMarksForm, NoTwoCommandsShareAKey) {
  TChildForm* v = OpenGb("keys.gb");
  ASSERT_NE(v, nullptr);
  std::map<QString, QString> owner;
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (a->menu()) walk(a->menu());
      if (a->shortcut().isEmpty()) continue;
      const QString key = a->shortcut().toString();
      EXPECT_FALSE(owner.count(key)) << key.toStdString() << ": " << a->text().toStdString() << " and "
                                     << owner[key].toStdString();
      owner[key] = a->text();
    }
  };
  for (QMenu* menu : {MainForm->FileMenu, v->Edit1, v->Window1, v->Palette1, MainForm->WindowMenu, MainForm->HelpMenu})
    walk(menu);
  EXPECT_FALSE(owner.count(QKeySequence(Qt::CTRL | Qt::Key_Y).toString()));  // the editor's redo
  EXPECT_EQ(owner.count(QKeySequence(Qt::Key_F3).toString()), 1u);            // the go-to's, still
}

}  // namespace
}  // namespace vorbelle
