// Every change of an image's bytes is announced, and every window that shows
// those bytes shows them at once; the window the tool windows serve is the one
// pressed on last, whatever the window system activates.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "arranger/arranger_test_support.h"
#include "arranger/clip_form.h"
#include "arranger/tile_drag_ui.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "palette/palette_row.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

using test::ArrangerCell;
using test::ArrangerPixels;
using test::BytesAt;
using test::Cell;
using test::FormsTest;
using test::Mouse;
using test::OffsetOf;
using test::Place;
using test::TileIndexes;
using Bytes = std::vector<uint8_t>;

class TileRoad : public FormsTest {
 public:
  void OpenGb() {
    gb = Open("road.gb", test::RandomBytes(0x8000, 31));
    ASSERT_NE(gb, nullptr);
    Place(gb, test::LeftPlace);
    MainForm->resize(800, 600);
    ProcessEvents();
  }

  TChildForm* gb = nullptr;
  Mouse mouse;
};

// A paste, a drop and the undo of a drop each write a tile an arranger cell
// shows: the cell shows the new pixels at once, and the editor, taking the
// cell, writes nothing older back even with a stroke that changes no pixel.
TEST_F(TileRoad, EveryWriterReachesTheArrangerCellsThatShowItsBytes) {
  struct Writer {
    const char* name;
    std::function<void(TileRoad&)> write;
  };
  const Writer writers[] = {
      {"paste",
       [](TileRoad& t) {
         // Cells (5, 5)..(7, 7) copied; the block floats at the page's top
         // left, over cell (2, 2), until the next press writes it.
         t.mouse.Press(t.gb, Qt::RightButton, Cell(t.gb, 5, 5));
         t.mouse.Move(t.gb, Cell(t.gb, 7, 7));
         t.mouse.Release(t.gb, Qt::RightButton, Cell(t.gb, 7, 7));
         t.gb->Copy1Click();
         t.gb->Paste1Click();
         ASSERT_TRUE(t.gb->Placing);
         t.mouse.Click(t.gb, Qt::LeftButton, Cell(t.gb, 10, 10));
         ASSERT_FALSE(t.gb->Placing);
       }},
      {"drop", [](TileRoad& t) { t.mouse.Drag(t.gb, Cell(t.gb, 5, 5), t.gb, Cell(t.gb, 2, 2)); }},
      {"drop undo",
       [](TileRoad& t) {
         t.mouse.Drag(t.gb, Cell(t.gb, 5, 5), t.gb, Cell(t.gb, 2, 2));
         ASSERT_TRUE(Workspace->DropUndoValid);
         // The cell takes the dropped tile first, then the undone one.
         ASSERT_EQ(ArrangerPixels(0, 0), TileIndexes(t.gb, OffsetOf(t.gb, 2, 2), tfGameBoy));
         t.gb->Undodrop1Click();
       }},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    OpenGb();
    const int32_t tile = OffsetOf(gb, 2, 2);
    mouse.Drag(gb, Cell(gb, 2, 2), ClipForm, ArrangerCell(0, 0));
    const Bytes before = BytesAt(gb, tile, 16);
    writer.write(*this);
    const Bytes written = BytesAt(gb, tile, 16);
    if (std::string(writer.name) != "drop undo") {
      ASSERT_NE(written, before);
    }
    EXPECT_EQ(ArrangerPixels(0, 0), TileIndexes(gb, tile, tfGameBoy));

    // Mirrored twice: the pixels the editor took from the cell come back.
    mouse.Click(ClipForm, Qt::LeftButton, ArrangerCell(0, 0));
    ASSERT_TRUE(EditForm->Holds(gb, tile));
    EditForm->SpeedButton1Click();
    EditForm->SpeedButton1Click();
    EXPECT_EQ(BytesAt(gb, tile, 16), written);
    EXPECT_EQ(ArrangerPixels(0, 0), TileIndexes(gb, tile, tfGameBoy));
    gb->Modified = false;
    gb->RequestClose();
    ProcessEvents();
  }
}

// The save's header fix is a write like any other: a cell showing the tile
// of the Game Boy checksum shows the fixed bytes.
TEST_F(TileRoad, TheHeaderFixOfASaveReachesTheCellsThatShowIt) {
  OpenGb();
  gb->FormatItems[tf1bpp]->trigger();  // pages from the image's first byte on
  gb->MoveTo(0x148);
  const int32_t tile = 0x148;  // 8 bytes that hold the checksum at 0x14E..0x14F
  ASSERT_EQ(OffsetOf(gb, 0, 0), tile);
  mouse.Drag(gb, Cell(gb, 0, 0), ClipForm, ArrangerCell(3, 3));
  Workspace->Write(gb, 0x14E, 0x14E + 1, [&] { gb->RomData[0x14E] ^= 0xFF; });  // a checksum the fix will rewrite
  gb->Modified = true;
  const Bytes unfixed = TileIndexes(gb, tile, tf1bpp);
  ASSERT_TRUE(gb->SaveImage(gb->FileName));
  ASSERT_NE(TileIndexes(gb, tile, tf1bpp), unfixed);
  EXPECT_EQ(ArrangerPixels(3, 3), TileIndexes(gb, tile, tf1bpp));
}

// A change of depth keeps the first colour of the view's row, reckoned from
// the view's own previous depth, also while the tool windows serve the arranger.
TEST_F(TileRoad, ADepthChangeWhileTheArrangerIsServedKeepsTheViewsFirstColour) {
  OpenGb();  // 2 bits per pixel
  for (int i = 0; i < 5; ++i) QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
  ASSERT_EQ(gb->PaletteRow, 5);  // first entry 20
  mouse.Drag(gb, Cell(gb, 1, 1), ClipForm, ArrangerCell(0, 0));
  ASSERT_TRUE(test::Activate(ClipForm));
  ASSERT_EQ(Workspace->ActiveView(), ClipForm);

  gb->FormatItems[tfSNES]->trigger();  // 4 bits per pixel
  EXPECT_EQ(gb->PaletteRow, 1);       // first entry 16, truncated from 1.25
  EXPECT_EQ(Workspace->ActiveView(), ClipForm);
  TTileBitmap expected;
  WriteRowIntoColourTable(expected, gb->Palette, 16, 16);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gb->TileBitmap.Info.bmiColors[size_t(i)].rgbRed, expected.Info.bmiColors[size_t(i)].rgbRed);
    EXPECT_EQ(gb->TileBitmap.Info.bmiColors[size_t(i)].rgbGreen, expected.Info.bmiColors[size_t(i)].rgbGreen);
    EXPECT_EQ(gb->TileBitmap.Info.bmiColors[size_t(i)].rgbBlue, expected.Info.bmiColors[size_t(i)].rgbBlue);
  }
  // Served again, the palette window shows that row.
  mouse.Click(gb, Qt::LeftButton, Cell(gb, 1, 1));
  EXPECT_EQ(Workspace->ActiveView(), gb);
  EXPECT_EQ(PalForm->PalUpDown->Position, 1);
  gb->Modified = false;
}

// With one image open, once the arranger has taken the tool windows, the
// window system activates nothing when the view is pressed again: the press
// itself serves the view.
TEST_F(TileRoad, WithOneImageOpenAPressOnTheViewServesItAgain) {
  OpenGb();
  mouse.Drag(gb, Cell(gb, 1, 1), ClipForm, ArrangerCell(0, 0));
  mouse.Click(ClipForm, Qt::LeftButton, ArrangerCell(0, 0));
  ASSERT_EQ(Workspace->ActiveView(), ClipForm);
  const uint8_t arrangerFg = ClipForm->FGIndex;
  const TPalette arrangerColours = ClipForm->Palette;

  mouse.Click(gb, Qt::LeftButton, Cell(gb, 4, 4));
  ASSERT_EQ(Workspace->ActiveView(), gb);
  // The palette window edits the view's palette and indexes now...
  QTest::mouseClick(PalForm->Shapes[3], Qt::LeftButton, {}, QPoint(3, 3));
  PalForm->RedBar->setValue(PalForm->RedBar->value() ^ 0x80);
  EXPECT_EQ(gb->FGIndex, 3);
  EXPECT_EQ(ClipForm->FGIndex, arrangerFg);
  EXPECT_EQ(ClipForm->Palette, arrangerColours);
  EXPECT_TRUE(gb->PaletteModified);
  // ... and the editor paints the view's tile with the view's index.
  QTest::mouseClick(EditForm, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_EQ(TileIndexes(gb, OffsetOf(gb, 4, 4), tfGameBoy)[0], 3);
  gb->Modified = false;
}

// A drag belongs to the button that started it: another button, held before
// the press and let go during the drag, neither drops the tile nor ends the drag.
TEST_F(TileRoad, ATileDragBelongsToTheButtonThatStartedIt) {
  OpenGb();
  const Bytes source = BytesAt(gb, OffsetOf(gb, 1, 1), 16);
  const Bytes beside = BytesAt(gb, OffsetOf(gb, 3, 1), 16);
  mouse.Press(gb, Qt::RightButton, Cell(gb, 6, 6));  // a selection begins
  mouse.Press(gb, Qt::LeftButton, Cell(gb, 1, 1));   // the drag of tile (1, 1)
  mouse.Move(gb, Cell(gb, 2, 1));
  mouse.Move(gb, Cell(gb, 3, 1));
  ASSERT_TRUE(gb->TileDrag->Dragging());
  QTest::mouseRelease(gb->window()->windowHandle(), Qt::RightButton, {},
                      gb->window()->windowHandle()->mapFromGlobal(gb->mapToGlobal(Cell(gb, 3, 1))));
  EXPECT_TRUE(gb->TileDrag->Dragging());
  EXPECT_EQ(BytesAt(gb, OffsetOf(gb, 3, 1), 16), beside);
  mouse.Move(gb, Cell(gb, 5, 2));
  mouse.Release(gb, Qt::LeftButton, Cell(gb, 5, 2));
  EXPECT_FALSE(gb->TileDrag->Dragging());
  EXPECT_EQ(BytesAt(gb, OffsetOf(gb, 3, 1), 16), beside);
  EXPECT_EQ(BytesAt(gb, OffsetOf(gb, 5, 2), 16), source);
  gb->Modified = false;
}

}  // namespace
}  // namespace vorbelle
