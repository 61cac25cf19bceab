// Single tiles dragged with the mouse between ROM views and the arranger:
// when a drag begins, where it may drop, what a drop writes in the target's
// format, and the undo of the last drop.

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>

#include "arranger/arranger_test_support.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "support/temp_dir.h"
#include "support/ui_fixture.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

using test::ArrangerCell;
using test::ArrangerPixels;
using test::BytesAt;
using test::Cell;
using test::FormsTest;
using test::LowBits;
using test::Mouse;
using test::OffsetOf;
using test::OverrideCursor;
using test::Place;
using test::Scripted;
using test::Shows;
using test::TileIndexes;
using Bytes = std::vector<uint8_t>;

class TileDrag : public FormsTest {
 protected:
  // Two views side by side in the frame, left of the tool windows: a 2-bit
  // Game Boy image and a 4-bit Master System one, both of random bytes.
  void OpenTwo() {
    gb = Open("two.gb", test::RandomBytes(0x8000, 11));
    sms = Open("four.sms", test::RandomBytes(0x8000, 12));
    ASSERT_TRUE(gb && sms);
    ASSERT_EQ(gb->TileFormat, tfGameBoy);
    ASSERT_EQ(sms->TileFormat, tfSMS);
    Place(gb, test::LeftPlace);
    Place(sms, test::RightPlace);
    MainForm->resize(800, 600);
    ProcessEvents();
  }

  // Gives a window the activation, as a click on it does.
  static void Activate(QWidget* w) { QApplication::setActiveWindow(w); }

  void Close(TChildForm* view) {
    view->RequestClose();
    ProcessEvents();
  }

  TChildForm* gb = nullptr;
  TChildForm* sms = nullptr;
  Mouse mouse;
};

// --- the gesture ---

TEST_F(TileDrag, BeginsOnlyOnceTheMouseHasMovedTheDragDistance) {
  OpenTwo();
  const Bytes before = test::RomBytes(gb);
  const Bytes smsBefore = test::RomBytes(sms);
  const int distance = QApplication::startDragDistance();
  const QPoint from = Cell(sms, 2, 2);

  // A release before the drag distance drops nothing; the picked tile stays
  // the drag source.
  mouse.Press(sms, Qt::LeftButton, from);
  mouse.Move(sms, from + QPoint(0, 1 - distance));
  EXPECT_EQ(OverrideCursor(), std::nullopt);
  mouse.Release(sms, Qt::LeftButton, from + QPoint(0, 1 - distance));
  EXPECT_EQ(gb->Rom, before);
  EXPECT_EQ(sms->Rom, smsBefore);
  EXPECT_FALSE(sms->Modified);
  EXPECT_FALSE(Workspace->DropUndoValid);
  EXPECT_EQ(Workspace->DragView, sms);
  EXPECT_EQ(Workspace->DragOffset, OffsetOf(sms, 2, 2));
  EXPECT_EQ(Workspace->DragTile.Format, tfSMS);
  EXPECT_EQ(Workspace->DragTile.BytesPerTile, 32);

  // One more pixel and the drag runs: its cursor shows.
  mouse.Press(sms, Qt::LeftButton, from);
  mouse.Move(sms, from + QPoint(distance - 1, 0));
  EXPECT_EQ(OverrideCursor(), std::nullopt);
  mouse.Move(sms, from + QPoint(distance - 1, 1));
  EXPECT_EQ(OverrideCursor(), Qt::DragCopyCursor);
  mouse.Release(sms, Qt::LeftButton, from + QPoint(distance - 1, 1));
  EXPECT_EQ(OverrideCursor(), std::nullopt);
  EXPECT_TRUE(Workspace->DropUndoValid);  // dropped onto itself: a change all the same
  EXPECT_TRUE(sms->Modified);
}

TEST_F(TileDrag, TheToolWindowsTheFrameAndTheScrollBarRefuseTheDrop) {
  OpenTwo();
  const Bytes gbBefore = test::RomBytes(gb);
  const Bytes smsBefore = test::RomBytes(sms);
  const Bytes arrangerBefore(ClipForm->TileBitmap.Bits,
                             ClipForm->TileBitmap.Bits + ClipForm->TileBitmap.ImageSize);
  struct Case {
    const char* name;
    QWidget* widget;
    QPoint point;
  };
  const Case cases[] = {
      {"palette window", PalForm, {100, 40}},
      {"tile editor", EditForm, {60, 60}},
      {"frame's workspace", MainForm->MdiArea->viewport(), {400, 400}},
      {"status bar", MainForm->statusBar(), {400, 5}},
      {"view's scroll bar", gb->ScrollBar, {8, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.widget->isVisible());
    QWidget* under = QApplication::widgetAt(c.widget->mapToGlobal(c.point));
    ASSERT_TRUE(under && (under == c.widget || c.widget->isAncestorOf(under)));
    mouse.Press(sms, Qt::LeftButton, Cell(sms, 1, 1));
    mouse.Move(gb, Cell(gb, 3, 3));
    EXPECT_EQ(OverrideCursor(), Qt::DragCopyCursor);
    mouse.Move(c.widget, c.point);
    EXPECT_EQ(OverrideCursor(), Qt::ForbiddenCursor);
    mouse.Release(c.widget, Qt::LeftButton, c.point);
    EXPECT_EQ(OverrideCursor(), std::nullopt);
  }
  EXPECT_EQ(gb->Rom, gbBefore);
  EXPECT_EQ(sms->Rom, smsBefore);
  EXPECT_FALSE(gb->Modified);
  EXPECT_FALSE(Workspace->DropUndoValid);
  EXPECT_EQ(Bytes(ClipForm->TileBitmap.Bits,
                  ClipForm->TileBitmap.Bits + ClipForm->TileBitmap.ImageSize),
            arrangerBefore);
}

TEST_F(TileDrag, EscapeEndsTheDragWithoutADrop) {
  OpenTwo();
  const Bytes before = test::RomBytes(gb);
  mouse.Press(sms, Qt::LeftButton, Cell(sms, 1, 1));
  mouse.Move(gb, Cell(gb, 2, 2));
  ASSERT_EQ(OverrideCursor(), Qt::DragCopyCursor);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sms, Qt::Key_Escape);
  EXPECT_EQ(OverrideCursor(), std::nullopt);
  mouse.Move(gb, Cell(gb, 3, 2));
  mouse.Release(gb, Qt::LeftButton, Cell(gb, 3, 2));
  EXPECT_EQ(gb->Rom, before);
  EXPECT_FALSE(Workspace->DropUndoValid);
}

// Found by the monkey soak: the release of a button pressed during the drag
// dropped the tile where that button was let go.
TEST_F(TileDrag, AnotherButtonDuringADragNeitherDropsNorEndsIt) {
  OpenTwo();
  const Bytes before = test::RomBytes(gb);
  for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(other);
    mouse.Press(sms, Qt::LeftButton, Cell(sms, 1, 1));
    mouse.Move(gb, Cell(gb, 2, 2));
    ASSERT_EQ(OverrideCursor(), Qt::DragCopyCursor);
    mouse.Press(gb, other, Cell(gb, 2, 2));
    mouse.Release(gb, other, Cell(gb, 2, 2));
    EXPECT_EQ(gb->Rom, before);
    EXPECT_FALSE(Workspace->DropUndoValid);
    EXPECT_EQ(OverrideCursor(), Qt::DragCopyCursor);  // the drag goes on
    // The drag's own button drops, where it is let go.
    mouse.Move(gb, Cell(gb, 5, 3));
    mouse.Release(gb, Qt::LeftButton, Cell(gb, 5, 3));
    EXPECT_EQ(OverrideCursor(), std::nullopt);
    EXPECT_EQ(BytesAt(gb, OffsetOf(gb, 2, 2), 16), Bytes(before.begin() + OffsetOf(gb, 2, 2),
                                                          before.begin() + OffsetOf(gb, 2, 2) + 16));
    EXPECT_TRUE(Workspace->DropUndoValid);
    EXPECT_EQ(Workspace->DropUndoOffset, OffsetOf(gb, 5, 3));
    gb->Undodrop1->trigger();
    EXPECT_EQ(gb->Rom, before);
  }
}

TEST_F(TileDrag, ClosingTheSourceViewDuringADragDropsNothing) {
  OpenTwo();
  const Bytes before = test::RomBytes(gb);
  mouse.Press(sms, Qt::LeftButton, Cell(sms, 1, 1));
  mouse.Move(gb, Cell(gb, 2, 2));
  ASSERT_EQ(OverrideCursor(), Qt::DragCopyCursor);
  Close(sms);
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  EXPECT_EQ(Workspace->DragView, nullptr);
  EXPECT_EQ(OverrideCursor(), std::nullopt);
  mouse.Move(gb, Cell(gb, 3, 2));
  mouse.Release(gb, Qt::LeftButton, Cell(gb, 3, 2));
  EXPECT_EQ(gb->Rom, before);
  // Nor can a stamp or a drop into the arranger read the closed view.
  mouse.Press(ClipForm, Qt::RightButton, ArrangerCell(0, 0));
  mouse.Release(ClipForm, Qt::RightButton, ArrangerCell(0, 0));
  EXPECT_TRUE(ClipForm->Cells[0][0].Empty());
}

// --- what a drop writes ---

// The issue's own road with two real images: a 4-bit tile into the
// arranger, and from there into a 2-bit image.
TEST_F(TileDrag, RealTileGoesThroughTheArrangerIntoAnImageOfTwoBits) {
  const auto smsPath = test::FixturePath("sms/03-OpaqueTiles-02-NEWopaque/output.sms");
  const auto gbPath = test::FixturePath("gb/m3_bgp_change.gb");
  if (smsPath.empty() || gbPath.empty()) GTEST_SKIP() << "the folder of real images is absent";
  sms = Open("opaque.sms", test::ReadFileBytes(smsPath));
  gb = Open("bgp.gb", test::ReadFileBytes(gbPath));
  ASSERT_TRUE(sms && gb);
  Place(gb, test::LeftPlace);
  Place(sms, test::RightPlace);
  ProcessEvents();
  const Bytes smsBefore = test::RomBytes(sms);

  // A tile of the page whose indexes use the upper two planes too.
  int col = -1, row = -1;
  for (int r = 0; r < sms->Rows && col < 0; ++r)
    for (int c = 0; c < sms->Cols && col < 0; ++c) {
      const Bytes px = TileIndexes(sms, OffsetOf(sms, c, r), tfSMS);
      if (*std::max_element(px.begin(), px.end()) >= 4 && LowBits(px, 2) != Bytes(64, 0)) {
        col = c;
        row = r;
      }
    }
  ASSERT_GE(col, 0) << "no tile of four bits on the first page";
  const int32_t source = OffsetOf(sms, col, row);
  const Bytes indexes = TileIndexes(sms, source, tfSMS);

  mouse.Drag(sms, Cell(sms, col, row), ClipForm, ArrangerCell(5, 3));
  const TArrangerCell& cell = ClipForm->Cells[3][5];
  EXPECT_TRUE(Shows(cell, sms, source));
  EXPECT_EQ(cell.Format, tfSMS);
  EXPECT_EQ(cell.BitsPerPixel, 4);
  EXPECT_EQ(cell.BytesPerTile, 32);
  EXPECT_EQ(cell.PaletteRow, 0);
  EXPECT_EQ(ClipForm->CurrentCell, &cell);
  EXPECT_EQ(ArrangerPixels(5, 3), indexes);
  EXPECT_FALSE(Workspace->DropUndoValid);  // nothing dropped onto a view

  const int32_t target = OffsetOf(gb, 6, 4);
  const Bytes overwritten = BytesAt(gb, target, 16);
  mouse.Drag(ClipForm, ArrangerCell(5, 3), gb, Cell(gb, 6, 4));
  // Row y of a Game Boy tile is planes 0 and 1 of that row, which a Master
  // System tile keeps in the first two of the row's four bytes.
  Bytes expected(16);
  for (int y = 0; y < 8; ++y) {
    expected[size_t(2 * y)] = smsBefore[size_t(source + 4 * y)];
    expected[size_t(2 * y + 1)] = smsBefore[size_t(source + 4 * y + 1)];
  }
  EXPECT_EQ(BytesAt(gb, target, 16), expected);
  EXPECT_EQ(TileIndexes(gb, target, tfGameBoy), LowBits(indexes, 2));
  EXPECT_TRUE(gb->Modified);
  EXPECT_TRUE(Scripted().Messages.empty());  // bit planes go without a question
  EXPECT_EQ(test::CellPixels(gb->TileBitmap, 6, 4), LowBits(indexes, 2));  // decoded and shown
  // The first tile stays where it was.
  EXPECT_EQ(sms->Rom, smsBefore);
  EXPECT_FALSE(sms->Modified);
  // Only the one tile changed.
  const Bytes gbFile = test::ReadFileBytes(gbPath);
  for (int32_t i = 0; i < gb->RomSize; ++i)
    if (i < target || i >= target + 16) {
      ASSERT_EQ(gb->Rom[size_t(i)], gbFile[size_t(i)]) << i;
    }

  gb->Undodrop1->trigger();
  EXPECT_EQ(BytesAt(gb, target, 16), overwritten);
  EXPECT_EQ(test::CellPixels(gb->TileBitmap, 6, 4), TileIndexes(gb, target, tfGameBoy));
}

TEST_F(TileDrag, EveryDepthPairKeepsTheLowBitsOfEachIndex) {
  struct Case {
    const char* from;
    const char* to;
  };
  // Extensions pick the formats: 1, 2, 3 and 4 bits per pixel.
  const Case cases[] = {{"a.sms", "b.gb"}, {"a.gb", "b.sms"}, {"a.smc", "b.bin"},
                        {"a.bin", "b.gba"}, {"a.sms", "b.sms"}, {"a.gb", "b.vb"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    TChildForm* from = Open(c.from, test::RandomBytes(0x4000, 3));
    TChildForm* to = Open(c.to, test::RandomBytes(0x4000, 4));
    ASSERT_TRUE(from && to);
    Place(from, test::LeftPlace);
    Place(to, test::RightPlace);
    ProcessEvents();
    const int32_t source = OffsetOf(from, 3, 1);
    const int32_t target = OffsetOf(to, 5, 2);
    const Bytes indexes = TileIndexes(from, source, from->TileFormat);
    const Bytes toBefore = test::RomBytes(to);
    mouse.Drag(from, Cell(from, 3, 1), to, Cell(to, 5, 2));
    EXPECT_EQ(TileIndexes(to, target, to->TileFormat), LowBits(indexes, to->BitsPerPixel));
    for (int32_t i = 0; i < to->RomSize; ++i)
      if (i < target || i >= target + to->BytesPerTile) {
        ASSERT_EQ(to->Rom[size_t(i)], toBefore[size_t(i)]) << i;
      }
    EXPECT_TRUE(Scripted().Messages.empty());
    from->Modified = to->Modified = false;
    MainForm->CloseAll1->trigger();
    ProcessEvents();
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
  }
}

TEST_F(TileDrag, DropsBesideTheTilesOrPastTheEndWriteNothing) {
  // A 1-bit image of 8 1/2 rows: the last row of its page runs past the end.
  TChildForm* view = Open("short.bin", test::RandomBytes(16 * 8 * 8 + 8 * 8, 5));
  gb = Open("two.gb", test::RandomBytes(0x8000, 11));
  ASSERT_TRUE(view && gb);
  Place(gb, test::LeftPlace);
  Place(view, test::RightPlace);
  ProcessEvents();
  ASSERT_EQ(view->Offset, 0);
  const Bytes before = test::RomBytes(view);
  mouse.Drag(gb, Cell(gb, 1, 1), view, Cell(view, 9, 8));  // past the end
  EXPECT_EQ(view->Rom, before);
  EXPECT_FALSE(Workspace->DropUndoValid);
  EXPECT_FALSE(view->Modified);
  mouse.Drag(gb, Cell(gb, 1, 1), view, Cell(view, 7, 8));  // the last whole tile
  EXPECT_TRUE(Workspace->DropUndoValid);
  EXPECT_EQ(TileIndexes(view, OffsetOf(view, 7, 8), tf1bpp),
            LowBits(TileIndexes(gb, OffsetOf(gb, 1, 1), tfGameBoy), 1));

  // Points beside the tiles (under the scroll bar, below the last row) are
  // no tile: a drop there must not land on the next row.
  view->Modified = false;
  const Bytes kept = test::RomBytes(view);
  view->FormDragDrop(view->Cols * view->CellWidth + 3, 5);
  view->FormDragDrop(5, view->Rows * view->CellHeight + 3);
  view->FormDragDrop(-1, 5);
  EXPECT_EQ(view->Rom, kept);
  EXPECT_FALSE(view->Modified);
}

TEST_F(TileDrag, ADropOntoTheEditorsTileShowsThereAtOnce) {
  OpenTwo();
  // The editor holds a Game Boy tile; the arranger keeps it as 2-bit while
  // the view goes on to 4 bits, and a drop of the cell over it rewrites
  // the bytes the editor shows.
  const int32_t tile = OffsetOf(gb, 2, 1);
  mouse.Drag(gb, Cell(gb, 2, 1), ClipForm, ArrangerCell(0, 0));
  gb->Genesis1Click(gb->FormatItems[tfSNES]);
  ASSERT_EQ(gb->BytesPerTile, 32);
  mouse.Press(ClipForm, Qt::LeftButton, ArrangerCell(0, 0));
  mouse.Release(ClipForm, Qt::LeftButton, ArrangerCell(0, 0));
  ASSERT_TRUE(EditForm->Holds(gb, tile));
  ASSERT_EQ(EditForm->TileFormat, tfGameBoy);
  // The 4-bit tile of the page that covers the editor's bytes.
  int col = -1, row = -1;
  for (int r = 0; r < gb->Rows && col < 0; ++r)
    for (int c = 0; c < gb->Cols && col < 0; ++c) {
      const int32_t o = OffsetOf(gb, c, r);
      if (o <= tile && tile < o + 32) col = c, row = r;
    }
  ASSERT_GE(col, 0);
  mouse.Drag(ClipForm, ArrangerCell(0, 0), gb, Cell(gb, col, row));
  ASSERT_TRUE(Workspace->DropUndoValid);
  const Bytes shown = TileIndexes(gb, tile, tfGameBoy);
  EXPECT_EQ(test::CellPixels(EditForm->TileBitmap, 0, 0), shown);
  // Its next stroke keeps the drop: only the painted pixel differs.
  Workspace->ActiveView()->FGIndex = uint8_t(shown[0] ^ 1);
  QTest::mouseClick(EditForm, Qt::LeftButton, {}, QPoint(4, 4));
  Bytes painted = shown;
  painted[0] = uint8_t(shown[0] ^ 1);
  EXPECT_EQ(TileIndexes(gb, tile, tfGameBoy), painted);
}

// --- the undo of the last drop ---

TEST_F(TileDrag, UndoRestoresTheLastDropOnceAndTouchesNothingElse) {
  OpenTwo();
  const int32_t target = OffsetOf(gb, 4, 3);
  const Bytes original = BytesAt(gb, target, 16);
  mouse.Drag(sms, Cell(sms, 1, 2), ClipForm, ArrangerCell(2, 2));
  mouse.Drag(sms, Cell(sms, 1, 2), gb, Cell(gb, 4, 3));
  ASSERT_TRUE(Workspace->DropUndoValid);
  ASSERT_NE(BytesAt(gb, target, 16), original);
  const Bytes cell = ArrangerPixels(2, 2);
  // The editor holds the dragged tile of the other view.
  ASSERT_TRUE(EditForm->Holds(sms, OffsetOf(sms, 1, 2)));
  const Bytes editor = test::CellPixels(EditForm->TileBitmap, 0, 0);
  const Bytes smsBefore = test::RomBytes(sms);

  // The menu of another view undoes it all the same.
  Activate(MainForm);
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(sms));
  sms->Undodrop1->trigger();
  EXPECT_EQ(BytesAt(gb, target, 16), original);
  EXPECT_EQ(test::CellPixels(gb->TileBitmap, 4, 3), TileIndexes(gb, target, tfGameBoy));
  EXPECT_FALSE(Workspace->DropUndoValid);
  EXPECT_TRUE(gb->Modified);  // undo restores bytes, not the clean state
  EXPECT_EQ(ArrangerPixels(2, 2), cell);
  EXPECT_TRUE(EditForm->Holds(sms, OffsetOf(sms, 1, 2)));
  EXPECT_EQ(test::CellPixels(EditForm->TileBitmap, 0, 0), editor);
  EXPECT_EQ(sms->Rom, smsBefore);

  // A second undo does nothing, even over bytes changed since.
  Workspace->Write(gb, target, target + 1, [&] { gb->RomData[target] ^= 0xFF; });
  gb->Undodrop1->trigger();
  EXPECT_EQ(gb->RomData[target], uint8_t(original[0] ^ 0xFF));
}

// Found by the monkey soak: an undo after a save gave the view its old bytes
// back but left it clean, so closing it dropped them without a question. An
// undo that changes no byte leaves Modified as it was.
TEST_F(TileDrag, UndoOfADropAfterASaveMakesTheViewModifiedAgain) {
  OpenTwo();
  // The tile dropped onto gb's cell (4, 3): another view's, or that cell's own.
  struct Case {
    const char* name;
    bool changes;
  };
  const Case cases[] = {{"another tile", true}, {"the tile itself", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint from = c.changes ? Cell(sms, 1, 2) : Cell(gb, 4, 3);
    QWidget* source = c.changes ? static_cast<QWidget*>(sms) : gb;
    const int d = QApplication::startDragDistance() / 2 + 1;
    mouse.Drag(source, from, gb, Cell(gb, 4, 3) + (c.changes ? QPoint() : QPoint(d, d)));
    ASSERT_TRUE(Workspace->DropUndoValid);
    ASSERT_TRUE(gb->SaveImage(gb->FileName));
    ASSERT_FALSE(gb->Modified);
    const Bytes saved = test::ReadFileBytes(gb->FileName.toStdString());
    gb->Undodrop1->trigger();
    EXPECT_EQ(gb->Modified, c.changes);
    EXPECT_EQ(test::RomBytes(gb) != saved, c.changes);
  }
}

TEST_F(TileDrag, APressInAViewEndsTheUndoAPressInTheArrangerDoesNot) {
  OpenTwo();
  const int32_t target = OffsetOf(gb, 4, 3);
  const Bytes original = BytesAt(gb, target, 16);
  mouse.Drag(sms, Cell(sms, 1, 2), ClipForm, ArrangerCell(2, 2));

  // A pick in the arranger between the drop and the undo keeps the undo.
  mouse.Drag(ClipForm, ArrangerCell(2, 2), gb, Cell(gb, 4, 3));
  ASSERT_TRUE(Workspace->DropUndoValid);
  mouse.Press(ClipForm, Qt::LeftButton, ArrangerCell(2, 2));
  mouse.Release(ClipForm, Qt::LeftButton, ArrangerCell(2, 2));
  EXPECT_TRUE(Workspace->DropUndoValid);
  gb->Undodrop1->trigger();
  EXPECT_EQ(BytesAt(gb, target, 16), original);

  // A left press on any view's tile ends it, and a middle press too.
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::MiddleButton}) {
    mouse.Drag(ClipForm, ArrangerCell(2, 2), gb, Cell(gb, 4, 3));
    ASSERT_TRUE(Workspace->DropUndoValid);
    const Bytes dropped = BytesAt(gb, target, 16);
    mouse.Press(sms, b, Cell(sms, 7, 7));
    mouse.Release(sms, b, Cell(sms, 7, 7));
    EXPECT_FALSE(Workspace->DropUndoValid);
    gb->Undodrop1->trigger();
    EXPECT_EQ(BytesAt(gb, target, 16), dropped);
  }
  // A right press selects and picks nothing: the undo stays.
  mouse.Drag(ClipForm, ArrangerCell(2, 2), gb, Cell(gb, 4, 3));
  mouse.Press(sms, Qt::RightButton, Cell(sms, 7, 7));
  mouse.Release(sms, Qt::RightButton, Cell(sms, 7, 7));
  EXPECT_TRUE(Workspace->DropUndoValid);
}

TEST_F(TileDrag, UndoOfADropOverTheEditorsTileShowsTheRestoredPixels) {
  OpenTwo();
  const int32_t target = OffsetOf(gb, 4, 3);
  const Bytes original = TileIndexes(gb, target, tfGameBoy);
  // A tile dropped onto itself then painted: the editor holds the target.
  const int d = QApplication::startDragDistance() / 2 + 1;
  ASSERT_LT(gb->CellWidth / 2 + d, gb->CellWidth);
  mouse.Drag(gb, Cell(gb, 4, 3), gb, Cell(gb, 4, 3) + QPoint(d, d));
  ASSERT_TRUE(Workspace->DropUndoValid);
  ASSERT_TRUE(EditForm->Holds(gb, target));
  Workspace->ActiveView()->FGIndex = uint8_t(original[0] ^ 3);
  QTest::mouseClick(EditForm, Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_NE(TileIndexes(gb, target, tfGameBoy), original);
  gb->Undodrop1->trigger();
  EXPECT_EQ(TileIndexes(gb, target, tfGameBoy), original);
  EXPECT_EQ(test::CellPixels(EditForm->TileBitmap, 0, 0), original);
}

TEST_F(TileDrag, ClosingTheViewOfTheLastDropEndsItsUndo) {
  OpenTwo();
  mouse.Drag(sms, Cell(sms, 1, 2), gb, Cell(gb, 4, 3));
  ASSERT_TRUE(Workspace->DropUndoValid);
  gb->Modified = false;
  Close(gb);
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  EXPECT_FALSE(Workspace->DropUndoValid);
  EXPECT_EQ(Workspace->DropUndoView, nullptr);
  EXPECT_EQ(Workspace->DragView, sms);  // the source lives on
  sms->Undodrop1->trigger();  // nothing to undo, nothing read
}

TEST_F(TileDrag, EditMenuOffersTheUndoExactlyWhenThereIsOne) {
  OpenTwo();
  const QList<QAction*> items = gb->Edit1->actions();
  ASSERT_FALSE(items.isEmpty());
  EXPECT_EQ(items.first(), gb->Undodrop1);
  EXPECT_EQ(gb->Undodrop1->text(), QStringLiteral("&Αναίρεση"));
  EXPECT_EQ(gb->Undodrop1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(items.last(), gb->ClearArranger1);
  EXPECT_EQ(gb->ClearArranger1->text(), QStringLiteral("Καθαρισμός προχείρου"));

  gb->Edit1Click();
  EXPECT_FALSE(gb->Undodrop1->isEnabled());
  mouse.Drag(sms, Cell(sms, 1, 2), gb, Cell(gb, 4, 3));
  emit gb->Edit1->aboutToShow();
  EXPECT_TRUE(gb->Undodrop1->isEnabled());
  gb->Undodrop1->trigger();
  emit gb->Edit1->aboutToShow();
  EXPECT_FALSE(gb->Undodrop1->isEnabled());
  // Closing the menu gives the shortcut back; the handler checks for itself.
  emit gb->Edit1->aboutToHide();
  EXPECT_TRUE(gb->Undodrop1->isEnabled());

  // Ctrl+Z typed in the view undoes the next drop.
  const int32_t target = OffsetOf(gb, 4, 3);
  const Bytes before = BytesAt(gb, target, 16);
  mouse.Drag(sms, Cell(sms, 0, 0), gb, Cell(gb, 4, 3));
  ASSERT_NE(BytesAt(gb, target, 16), before);
  MainForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm, 1000));
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(gb));
  gb->setFocus();
  QTest::keyClick(gb, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(BytesAt(gb, target, 16), before);
}

}  // namespace
}  // namespace vorbelle
