// The arranger window: its cells and their pictures, presses and stamping,
// its palette and palette rows, its activation, and what the tile editor,
// the palette transfer, Clear and the closing of a view do to its cells.

#include <gtest/gtest.h>

#include <QAction>
#include <QToolButton>

#include "arranger/arranger_test_support.h"
#include "arranger/tile_drag_ui.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "palette/palette_file.h"
#include "support/temp_dir.h"
#include "support/ui_fixture.h"

namespace vorbelle {
namespace {

using test::ArrangerCell;
using test::ArrangerPixels;
using test::Cell;
using test::FormsTest;
using test::InRow;
using test::LowBits;
using test::Mouse;
using test::OffsetOf;
using test::Place;
using test::Shows;
using test::TileIndexes;
using Bytes = std::vector<uint8_t>;

// Colours as red, green, blue, without alpha.
constexpr QRgb kBlack = 0x000000;
constexpr QRgb kGrey = 0x404040;

QRgb Screen(const Bgr& c) { return qRgb(c.Red, c.Green, c.Blue) & 0xFFFFFF; }
QRgb Screen(const RgbQuad& q) { return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue) & 0xFFFFFF; }

// The colour the arranger shows at pixel (x, y) of cell (c, r), and whether
// the whole 2 x 2 block of that pixel shows it.
QRgb Shown(int c, int r, int x, int y) {
  const QImage& picture = ClipForm->Picture();
  const int left = c * ArrangerCellSize + 2 * x;
  const int top = r * ArrangerCellSize + 2 * y;
  const QRgb colour = picture.pixel(left, top) & 0xFFFFFF;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx)
      if ((picture.pixel(left + dx, top + dy) & 0xFFFFFF) != colour) return 0xFF000000u;
  return colour;
}

Bytes AllArrangerPixels() {
  const TTileBitmap& b = ClipForm->TileBitmap;
  return {b.Bits, b.Bits + b.ImageSize};
}

class Arranger : public FormsTest {
 protected:
  // A 2-bit Game Boy image and a 4-bit Master System one, side by side.
  void OpenTwo() {
    gb = Open("two.gb", test::RandomBytes(0x8000, 21));
    sms = Open("four.sms", test::RandomBytes(0x8000, 22));
    ASSERT_TRUE(gb && sms);
    Place(gb, test::LeftPlace);
    Place(sms, test::RightPlace);
    MainForm->resize(800, 600);
    ProcessEvents();
  }
  // Drags tile (c, r) of a view into arranger cell (ac, ar).
  void Fill(TChildForm* view, int c, int r, int ac, int ar) {
    mouse.Drag(view, Cell(view, c, r), ClipForm, ArrangerCell(ac, ar));
  }
  void Click(QWidget* w, Qt::MouseButton b, QPoint p) { mouse.Click(w, b, p); }
  // Gives a window the activation, as the window system does on a click.
  static void Activate(QWidget* w) {
    QApplication::setActiveWindow(w);
    ASSERT_EQ(QApplication::activeWindow(), w);
  }
  void Close(TChildForm* view) {
    view->Modified = false;
    view->RequestClose();
    ProcessEvents();
  }

  TChildForm* gb = nullptr;
  TChildForm* sms = nullptr;
  Mouse mouse;
};

TEST_F(Arranger, StartsAsAnEmptyBoardOfTwentyFourBySixteenCells) {
  EXPECT_EQ(ClipForm->windowTitle(), QStringLiteral("Πρόχειρο"));
  EXPECT_EQ(ClipForm->size(), QSize(384, 256));
  EXPECT_EQ(ClipForm->pos(), QPoint(545, 103));
  EXPECT_EQ(ClipForm->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(ClipForm->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(ClipForm->isVisible());
  EXPECT_FALSE(ClipForm->TileDrag->Dragging());
  EXPECT_EQ(ClipForm->FGIndex, 1);
  EXPECT_EQ(ClipForm->BGIndex, 0);
  EXPECT_EQ(ClipForm->PaletteRow, 0);
  EXPECT_EQ(ClipForm->CurrentCell, nullptr);
  EXPECT_FALSE(ClipForm->Stamping);
  EXPECT_EQ(ClipForm->TileBitmap.PixelWidth(), 192);
  EXPECT_EQ(ClipForm->TileBitmap.PixelHeight(), 128);
  EXPECT_EQ(AllArrangerPixels(), Bytes(192 * 128, EmptyCellIndex));
  for (int r = 0; r < ArrangerRows; ++r)
    for (int c = 0; c < ArrangerCols; ++c) {
      const TArrangerCell& cell = ClipForm->Cells[size_t(r)][size_t(c)];
      ASSERT_TRUE(cell.Empty());
      ASSERT_EQ(cell.Col, c);
      ASSERT_EQ(cell.Row, r);
    }
  // No grid lines: the whole board is the colour of index 16, black.
  const QImage& picture = ClipForm->Picture();
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 384; ++x) ASSERT_EQ(picture.pixel(x, y) & 0xFFFFFF, kBlack) << x << "," << y;
}

TEST_F(Arranger, ADroppedTileShowsTwiceItsSizeInTheArrangersColours) {
  OpenTwo();
  Fill(sms, 3, 2, 7, 4);
  const Bytes indexes = TileIndexes(sms, OffsetOf(sms, 3, 2), tfSMS);
  ASSERT_EQ(ArrangerPixels(7, 4), indexes);
  // The first image opened gave the arranger its palette: colours 0..15.
  const TTileBitmap& b = ClipForm->TileBitmap;
  for (int i = 0; i < 16; ++i) ASSERT_EQ(Screen(b.Info.bmiColors[size_t(i)]), Screen(gb->Palette[size_t(i)]));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(Shown(7, 4, x, y), Screen(gb->Palette[indexes[size_t(y * 8 + x)]])) << x << "," << y;
  ClipForm->repaint();
  EXPECT_EQ(ClipForm->grab().toImage().convertToFormat(QImage::Format_RGB32), ClipForm->Picture());
}

TEST_F(Arranger, EmptyCellsAreBlackUntilThePaletteWindowAppliesARowThenGrey) {
  OpenTwo();
  Fill(gb, 1, 1, 0, 0);
  EXPECT_EQ(Shown(5, 5, 0, 0), kBlack);
  gb->Transfertoclipboard1->trigger();  // the transfer writes entries 0..15 only
  EXPECT_EQ(Shown(5, 5, 0, 0), kBlack);
  Activate(ClipForm);
  ASSERT_EQ(Workspace->ActiveView(), ClipForm);
  EXPECT_EQ(Shown(5, 5, 0, 0), kGrey);
  EXPECT_EQ(Shown(23, 15, 7, 7), kGrey);
  // Clear and the closing of a view empty cells in the same grey.
  sms->ClearArranger1->trigger();
  EXPECT_EQ(Shown(0, 0, 3, 3), kGrey);
}

// --- activation ---

TEST_F(Arranger, ActivationWithoutAFilledCellLeavesTheToolWindowsOnTheView) {
  OpenTwo();
  Activate(MainForm);
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(gb));
  ASSERT_EQ(Workspace->ActiveView(), gb);
  Activate(ClipForm);
  EXPECT_EQ(Workspace->ActiveView(), gb);
  EXPECT_EQ((&PalForm->Target()->ColourTable()), &gb->TileBitmap);
  // A press on an empty cell makes it current but does not make it so.
  Click(ClipForm, Qt::LeftButton, ArrangerCell(3, 3));
  EXPECT_EQ(ClipForm->CurrentCell, &ClipForm->Cells[3][3]);
  Activate(MainForm);
  Activate(ClipForm);
  EXPECT_EQ(Workspace->ActiveView(), gb);
  EXPECT_EQ((&PalForm->Target()->Palette), &gb->Palette);
}

TEST_F(Arranger, ActivationWithAFilledCellHandsTheArrangerToTheToolWindows) {
  OpenTwo();
  Fill(sms, 2, 2, 4, 4);  // 4 bits per pixel
  Activate(MainForm);
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(gb));
  ASSERT_EQ(PalForm->Target()->PaletteBitsPerPixel(), 2);
  const int32_t entries = PalForm->Target()->PaletteEntryCount();
  ClipForm->PaletteRow = 3;
  ClipForm->FGIndex = 5;
  ClipForm->BGIndex = 9;

  // The user picks foreground 3 for the Game Boy view in the palette window,
  // then clicks the arranger: the view keeps its choice.
  Activate(PalForm);
  QTest::mouseClick(PalForm->Shapes[3], Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(PalForm->Target()->FGIndex, 3);
  Activate(ClipForm);
  EXPECT_EQ(gb->FGIndex, 3);

  EXPECT_EQ(Workspace->ActiveView(), ClipForm);
  EXPECT_EQ((&PalForm->Target()->ColourTable()), &ClipForm->TileBitmap);
  EXPECT_EQ((&PalForm->Target()->Palette), &ClipForm->Palette);
  EXPECT_EQ(PalForm->Target()->FGIndex, 5);
  EXPECT_EQ(PalForm->Target()->BGIndex, 9);
  EXPECT_EQ(PalForm->Target()->PaletteBitsPerPixel(), 4);
  EXPECT_EQ(PalForm->Target()->PaletteRow, 3);
  EXPECT_EQ(PalForm->Target()->PaletteEntryCount(), entries);
  EXPECT_TRUE(EditForm->Holds(sms, OffsetOf(sms, 2, 2)));
  EXPECT_EQ(EditForm->TileFormat, tfSMS);
  EXPECT_EQ(test::CellPixels(EditForm->TileBitmap, 0, 0), ArrangerPixels(4, 4));
  // Row 3 of the arranger's palette is in its colour table.
  for (int i = 0; i < 16; ++i)
    ASSERT_EQ(Screen(ClipForm->TileBitmap.Info.bmiColors[size_t(i)]),
              Screen(ClipForm->Palette[size_t(48 + i)]));
  // Its choice in the palette window comes back to it.
  Activate(PalForm);
  QTest::mouseClick(PalForm->Shapes[7], Qt::LeftButton, {}, QPoint(3, 3));
  Activate(MainForm);
  EXPECT_EQ(ClipForm->FGIndex, 7);
}

TEST_F(Arranger, APressOnAFilledCellOfTheActiveArrangerMakesItServeTheToolWindows) {
  OpenTwo();
  Fill(sms, 2, 2, 4, 4);  // the press on the view activates it
  Activate(MainForm);
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(gb));
  // Activated on an empty cell, the arranger left the tools on the view.
  Click(ClipForm, Qt::LeftButton, ArrangerCell(0, 0));
  Activate(ClipForm);
  ASSERT_EQ(Workspace->ActiveView(), gb);
  const std::vector<QRgb> viewColours = test::ColourTable(gb->TileBitmap);
  Click(ClipForm, Qt::LeftButton, ArrangerCell(4, 4));
  EXPECT_EQ(Workspace->ActiveView(), ClipForm);
  EXPECT_EQ(PalForm->Target()->PaletteBitsPerPixel(), 4);
  EXPECT_EQ(test::ColourTable(gb->TileBitmap), viewColours);  // the view's colours are its own

  // A press that comes before the window system's activation serves the
  // arranger as that activation will; the view keeps its colours.
  Activate(MainForm);
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(sms));
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(gb));
  ASSERT_EQ(Workspace->ActiveView(), gb);
  Click(ClipForm, Qt::LeftButton, ArrangerCell(4, 4));
  EXPECT_TRUE(EditForm->Holds(sms, OffsetOf(sms, 2, 2)));
  EXPECT_EQ(Workspace->ActiveView(), ClipForm);
  EXPECT_EQ(PalForm->Target()->PaletteBitsPerPixel(), 4);
  EXPECT_EQ(test::ColourTable(gb->TileBitmap), viewColours);
  Activate(ClipForm);
  EXPECT_EQ(Workspace->ActiveView(), ClipForm);
}

// --- presses and stamping ---

// Found by the soak: while the arranger is served, a press on an empty cell
// changes its current cell, not the depth the palette window shows, so the
// indexes picked stay inside the row shown.
TEST_F(Arranger, ThePaletteWindowKeepsTheDepthOfTheCellItServesLast) {
  OpenTwo();
  Fill(gb, 1, 1, 9, 9);  // a 2-bit cell, emptied when its view goes
  Fill(sms, 2, 2, 4, 4);  // 4 bits per pixel
  Close(gb);
  ASSERT_TRUE(ClipForm->Cells[9][9].Empty());
  Click(ClipForm, Qt::LeftButton, ArrangerCell(4, 4));
  ASSERT_EQ(Workspace->ActiveView(), ClipForm);
  QTest::mouseClick(PalForm->Shapes[12], Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(ClipForm->FGIndex, 12);
  Click(ClipForm, Qt::LeftButton, ArrangerCell(9, 9));
  EXPECT_EQ(ClipForm->CurrentCell, &ClipForm->Cells[9][9]);
  EXPECT_EQ(PalForm->Target()->PaletteBitsPerPixel(), 4);
  EXPECT_LT(ClipForm->FGIndex, PalForm->RowSize());
  EXPECT_TRUE(PalForm->Shapes[12]->isVisible());
}

TEST_F(Arranger, ALeftPressPicksTheCellIntoTheEditorAndAsTheDragSource) {
  OpenTwo();
  Fill(sms, 2, 2, 4, 4);
  Fill(gb, 5, 1, 6, 4);
  // A Game Boy tile with an editor commit behind it: the undo button lights.
  Click(gb, Qt::LeftButton, Cell(gb, 0, 0));
  EditForm->SpeedButton1Click();
  ASSERT_EQ(gb->Undo.UndoCount, 1);
  mouse.Drag(sms, Cell(sms, 0, 0), gb, Cell(gb, 9, 9));
  ASSERT_TRUE(Workspace->DropUndoValid);

  Click(ClipForm, Qt::LeftButton, ArrangerCell(6, 4));
  EXPECT_EQ(ClipForm->CurrentCell, &ClipForm->Cells[4][6]);
  EXPECT_TRUE(EditForm->Holds(gb, OffsetOf(gb, 5, 1)));
  EXPECT_EQ(EditForm->TileFormat, tfGameBoy);
  EXPECT_EQ(test::CellPixels(EditForm->TileBitmap, 0, 0), ArrangerPixels(6, 4));
  EXPECT_TRUE(EditForm->SpeedButton4->isEnabled());
  EXPECT_EQ(Workspace->DragView, gb);
  EXPECT_EQ(Workspace->DragOffset, OffsetOf(gb, 5, 1));
  EXPECT_EQ(Workspace->DragTile.Format, tfGameBoy);
  EXPECT_EQ(Workspace->DragTile.BytesPerTile, 16);
  EXPECT_TRUE(Workspace->DropUndoValid);  // a pick in the arranger keeps the drop's undo

  Click(ClipForm, Qt::LeftButton, ArrangerCell(4, 4));
  EXPECT_TRUE(EditForm->Holds(sms, OffsetOf(sms, 2, 2)));
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());  // no commit on that view
  EXPECT_EQ(Workspace->DragView, sms);
  EXPECT_EQ(Workspace->DragTile.BitsPerPixel, 4);

  // An empty cell becomes current; nothing else moves.
  Click(ClipForm, Qt::LeftButton, ArrangerCell(10, 10));
  EXPECT_EQ(ClipForm->CurrentCell, &ClipForm->Cells[10][10]);
  EXPECT_TRUE(EditForm->Holds(sms, OffsetOf(sms, 2, 2)));
  EXPECT_EQ(Workspace->DragView, sms);
}

TEST_F(Arranger, ARightSweepStampsEveryCellPassedAndNothingBesideTheBoard) {
  OpenTwo();
  // Nothing to stamp before the first pick.
  Click(ClipForm, Qt::RightButton, ArrangerCell(0, 0));
  EXPECT_FALSE(ClipForm->Stamping);
  EXPECT_EQ(AllArrangerPixels(), Bytes(192 * 128, EmptyCellIndex));

  Click(gb, Qt::LeftButton, Cell(gb, 3, 2));
  const int32_t tile = OffsetOf(gb, 3, 2);
  const Bytes indexes = TileIndexes(gb, tile, tfGameBoy);
  ASSERT_EQ(gb->Undo.UndoCount, 0);
  EditForm->SpeedButton4->setEnabled(true);  // stamping leaves the button as it is

  // The click activates the arranger, which has no filled cell yet.
  Activate(ClipForm);
  ASSERT_NE(Workspace->ActiveView(), ClipForm);
  mouse.Press(ClipForm, Qt::RightButton, ArrangerCell(0, 5));
  EXPECT_TRUE(ClipForm->Stamping);
  for (int c = 1; c < ArrangerCols; ++c) mouse.Move(ClipForm, ArrangerCell(c, 5));
  // Beside the board there is no cell, but for the points just left of or
  // above it, which the division truncating toward zero puts in its first
  // column or row.
  const Bytes swept = AllArrangerPixels();
  for (QPoint outside : {QPoint(390, 100), QPoint(100, 260), QPoint(-200, -200), QPoint(-16, 40),
                         QPoint(40, -16)})
    mouse.Move(ClipForm, outside);
  EXPECT_EQ(AllArrangerPixels(), swept);
  mouse.Move(ClipForm, QPoint(-5, 100));  // cell (0, 6)
  mouse.Move(ClipForm, QPoint(100, -3));  // cell (6, 0)
  mouse.Release(ClipForm, Qt::RightButton, QPoint(-200, -200));
  EXPECT_FALSE(ClipForm->Stamping);

  for (int r = 0; r < ArrangerRows; ++r)
    for (int c = 0; c < ArrangerCols; ++c) {
      const TArrangerCell& cell = ClipForm->Cells[size_t(r)][size_t(c)];
      if (r == 5 || (c == 0 && r == 6) || (c == 6 && r == 0)) {
        ASSERT_TRUE(Shows(cell, gb, tile)) << c;
        ASSERT_EQ(cell.Format, tfGameBoy);
        ASSERT_EQ(ArrangerPixels(c, r), indexes) << c;
      } else {
        ASSERT_TRUE(cell.Empty()) << c << "," << r;
        ASSERT_EQ(ArrangerPixels(c, r), Bytes(64, EmptyCellIndex)) << c << "," << r;
      }
    }
  EXPECT_EQ(ClipForm->CurrentCell, &ClipForm->Cells[0][6]);
  // The last stamped cell is in the editor and the palette window; the drag
  // source and the undo button are as they were.
  EXPECT_TRUE(EditForm->Holds(gb, tile));
  EXPECT_EQ(Workspace->ActiveView(), ClipForm);
  EXPECT_EQ(PalForm->Target()->PaletteBitsPerPixel(), 2);
  EXPECT_TRUE(EditForm->SpeedButton4->isEnabled());
  EXPECT_EQ(Workspace->DragView, gb);
  EXPECT_EQ(Workspace->DragOffset, tile);

  // The middle button stamps too; a press just inside a cell stamps it, and
  // so does a move just left of the board, in column 0.
  mouse.Press(ClipForm, Qt::MiddleButton, QPoint(2, 7 * ArrangerCellSize + 1));
  EXPECT_TRUE(Shows(ClipForm->Cells[7][0], gb, tile));
  mouse.Release(ClipForm, Qt::MiddleButton, QPoint(2, 7 * ArrangerCellSize + 1));
  mouse.Press(ClipForm, Qt::RightButton, ArrangerCell(1, 8));
  mouse.Move(ClipForm, QPoint(-3, 8 * ArrangerCellSize + 4));
  mouse.Release(ClipForm, Qt::RightButton, QPoint(-3, 8 * ArrangerCellSize + 4));
  EXPECT_TRUE(Shows(ClipForm->Cells[8][1], gb, tile));
  EXPECT_TRUE(Shows(ClipForm->Cells[8][0], gb, tile));
}

TEST_F(Arranger, ADragFromOneCellFillsAnotherAndLeavesTheFirst) {
  OpenTwo();
  Fill(sms, 2, 2, 1, 1);
  mouse.Drag(ClipForm, ArrangerCell(1, 1), ClipForm, ArrangerCell(9, 6));
  EXPECT_TRUE(Shows(ClipForm->Cells[1][1], sms, OffsetOf(sms, 2, 2)));
  EXPECT_TRUE(Shows(ClipForm->Cells[6][9], sms, OffsetOf(sms, 2, 2)));
  EXPECT_EQ(ArrangerPixels(9, 6), ArrangerPixels(1, 1));
  EXPECT_EQ(ClipForm->CurrentCell, &ClipForm->Cells[6][9]);
  EXPECT_FALSE(sms->Modified);
}

// --- the tile editor's edits ---

TEST_F(Arranger, EditorStrokesAndUndoReachEveryCellOfThatTile) {
  OpenTwo();
  const int32_t a = OffsetOf(sms, 2, 2);
  Fill(sms, 2, 2, 1, 1);
  mouse.Drag(ClipForm, ArrangerCell(1, 1), ClipForm, ArrangerCell(4, 2));  // filled from the arranger
  Fill(sms, 3, 2, 2, 1);  // another tile
  const Bytes other = ArrangerPixels(2, 1);
  const Bytes original = TileIndexes(sms, a, tfSMS);
  // The first cell shows its tile in row 1.
  Click(ClipForm, Qt::LeftButton, ArrangerCell(1, 1));
  Activate(ClipForm);
  QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
  ASSERT_EQ(ClipForm->Cells[1][1].PaletteRow, 1);

  // A stroke in the editor on the tile of cell (4, 2).
  Click(ClipForm, Qt::LeftButton, ArrangerCell(4, 2));
  ASSERT_TRUE(EditForm->Holds(sms, a));
  Workspace->ActiveView()->FGIndex = uint8_t((original[0] + 5) & 15);
  QTest::mouseClick(EditForm, Qt::LeftButton, {}, QPoint(4, 4));
  const Bytes painted = TileIndexes(sms, a, tfSMS);
  ASSERT_NE(painted, original);
  EXPECT_EQ(test::CellPixels(EditForm->TileBitmap, 0, 0), painted);
  EXPECT_EQ(ArrangerPixels(4, 2), painted);
  // Each cell keeps showing the tile in its own row.
  EXPECT_EQ(ArrangerPixels(1, 1), InRow(painted, 1, 4));
  EXPECT_EQ(ClipForm->Cells[1][1].PaletteRow, 1);
  EXPECT_EQ(ArrangerPixels(2, 1), other);

  // The editor's undo decodes every cell of the tile again.
  QTest::mouseClick(EditForm->SpeedButton4, Qt::LeftButton);
  EXPECT_EQ(TileIndexes(sms, a, tfSMS), original);
  EXPECT_EQ(ArrangerPixels(4, 2), original);
  EXPECT_EQ(ArrangerPixels(1, 1), InRow(original, 1, 4));
  EXPECT_EQ(ArrangerPixels(2, 1), other);
}

// --- palette rows ---

TEST_F(Arranger, TheUpDownStepsTheCurrentCellThroughTheRowsOfItsDepth) {
  OpenTwo();
  Fill(sms, 2, 2, 0, 0);  // 4 bits: 16 rows
  Fill(gb, 2, 2, 1, 0);   // 2 bits: 64 rows
  const Bytes four = ArrangerPixels(0, 0);
  const Bytes two = ArrangerPixels(1, 0);
  struct Case {
    int col;
    const Bytes* pixels;
    int bpp;
    int rows;
  };
  for (const Case& c : {Case{0, &four, 4, 16}, Case{1, &two, 2, 64}}) {
    SCOPED_TRACE(c.bpp);
    Click(ClipForm, Qt::LeftButton, ArrangerCell(c.col, 0));
    Activate(ClipForm);
    TArrangerCell& cell = ClipForm->Cells[0][size_t(c.col)];
    for (int step = 1; step <= c.rows; ++step) {
      QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
      const int row = step % c.rows;
      ASSERT_EQ(cell.PaletteRow, row);
      Bytes expected = *c.pixels;
      for (uint8_t& p : expected) p = uint8_t(p | row << c.bpp);
      ASSERT_EQ(ArrangerPixels(c.col, 0), expected);
    }
    QTest::mouseClick(PalForm->PalUpDown->DownButton, Qt::LeftButton);
    EXPECT_EQ(cell.PaletteRow, c.rows - 1);
    QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
    EXPECT_EQ(cell.PaletteRow, 0);
    EXPECT_EQ(ArrangerPixels(c.col, 0), *c.pixels);
  }
  EXPECT_EQ(ClipForm->PaletteRow, 0);  // the arranger's own row is not stepped
}

TEST_F(Arranger, InRowOneAFourBitCellShowsIndexZeroAsEntrySixteenAndTheRestBlack) {
  OpenTwo();
  // A tile with index 0 and other indexes.
  int col = -1;
  for (int c = 0; c < sms->Cols && col < 0; ++c) {
    const Bytes px = TileIndexes(sms, OffsetOf(sms, c, 0), tfSMS);
    if (std::count(px.begin(), px.end(), 0) > 0 && std::count(px.begin(), px.end(), 0) < 64) col = c;
  }
  ASSERT_GE(col, 0);
  Fill(sms, col, 0, 2, 3);
  const Bytes indexes = ArrangerPixels(2, 3);
  Click(ClipForm, Qt::LeftButton, ArrangerCell(2, 3));
  Activate(ClipForm);  // applies the arranger's row: entry 16 turns grey
  QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
  ASSERT_EQ(ClipForm->Cells[3][2].PaletteRow, 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(Shown(2, 3, x, y), indexes[size_t(y * 8 + x)] == 0 ? kGrey : kBlack) << x << "," << y;
}

// --- palette, Clear and closing views ---

TEST_F(Arranger, TransferGivesTheViewsPaletteASecondImageDoesNot) {
  TPalette own{};
  for (size_t i = 0; i < own.size(); ++i) own[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
  dir.Write("four.VRP", WriteVrpFile(own, pfRGB, 256));
  OpenTwo();
  ASSERT_EQ(sms->Palette, own);
  EXPECT_EQ(ClipForm->Palette, DefaultPalette);  // from the first image, the Game Boy one
  Fill(sms, 1, 1, 0, 0);
  Click(ClipForm, Qt::LeftButton, ArrangerCell(0, 0));
  Activate(ClipForm);
  QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
  const Bytes pixels = AllArrangerPixels();
  const RgbQuad entry16 = ClipForm->TileBitmap.Info.bmiColors[16];

  sms->Transfertoclipboard1->trigger();
  EXPECT_EQ(ClipForm->Palette, own);
  for (int i = 0; i < 16; ++i)
    ASSERT_EQ(Screen(ClipForm->TileBitmap.Info.bmiColors[size_t(i)]), Screen(own[size_t(i)]));
  EXPECT_EQ(Screen(ClipForm->TileBitmap.Info.bmiColors[16]), Screen(entry16));
  EXPECT_EQ(AllArrangerPixels(), pixels);
  EXPECT_EQ(ClipForm->Cells[0][0].PaletteRow, 1);
  EXPECT_EQ(Shown(5, 5, 0, 0), kGrey);
}

TEST_F(Arranger, ClearEmptiesEveryCellAndKeepsThePalette) {
  OpenTwo();
  Fill(sms, 1, 1, 0, 0);
  Fill(gb, 1, 1, 15, 15);
  gb->Transfertoclipboard1->trigger();
  const TPalette palette = ClipForm->Palette;
  const std::vector<QRgb> colours = test::ColourTable(ClipForm->TileBitmap);
  TArrangerCell* current = ClipForm->CurrentCell;
  gb->ClearArranger1->trigger();
  EXPECT_EQ(AllArrangerPixels(), Bytes(192 * 128, EmptyCellIndex));
  for (const auto& row : ClipForm->Cells)
    for (const TArrangerCell& cell : row) ASSERT_TRUE(cell.Empty());
  EXPECT_EQ(ClipForm->Palette, palette);
  EXPECT_EQ(test::ColourTable(ClipForm->TileBitmap), colours);
  EXPECT_EQ(ClipForm->CurrentCell, current);
  // An empty current cell neither stamps its old tile nor activates.
  Activate(MainForm);
  Activate(ClipForm);
  EXPECT_NE(Workspace->ActiveView(), ClipForm);
}

TEST_F(Arranger, ClosingAViewEmptiesItsCellsOnly) {
  OpenTwo();
  Fill(sms, 1, 1, 0, 0);
  Fill(gb, 1, 1, 1, 0);
  Fill(sms, 2, 1, 2, 0);
  const Bytes kept = ArrangerPixels(1, 0);
  Click(ClipForm, Qt::LeftButton, ArrangerCell(2, 0));
  Activate(ClipForm);
  Close(sms);
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  EXPECT_TRUE(ClipForm->Cells[0][0].Empty());
  EXPECT_TRUE(ClipForm->Cells[0][2].Empty());
  EXPECT_EQ(ArrangerPixels(0, 0), Bytes(64, EmptyCellIndex));
  EXPECT_EQ(ArrangerPixels(2, 0), Bytes(64, EmptyCellIndex));
  EXPECT_TRUE(Shows(ClipForm->Cells[0][1], gb, OffsetOf(gb, 1, 1)));
  EXPECT_EQ(ArrangerPixels(1, 0), kept);
  EXPECT_EQ(Shown(0, 0, 0, 0), kGrey);
  EXPECT_EQ(Workspace->DragView, nullptr);
  // Presses, stamps and the up-down on the emptied cells read nothing.
  Click(ClipForm, Qt::LeftButton, ArrangerCell(2, 0));
  Click(ClipForm, Qt::RightButton, ArrangerCell(2, 0));
  ClipForm->StepCellPaletteRow(btNext);
  EXPECT_TRUE(ClipForm->Cells[0][2].Empty());
  EXPECT_EQ(ArrangerPixels(2, 0), Bytes(64, EmptyCellIndex));
}

}  // namespace
}  // namespace vorbelle
