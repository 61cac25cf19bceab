// Selecting tiles with the right button, copying them into the tile
// clipboard and pasting them, as a floating block, into any view. The mouse
// goes through the main window as the user's does, so Qt routes every event
// to the widget under the cursor, or to the one that took the press while a
// button is held.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <functional>

#include "codec/codec_test_support.h"
#include "editor/edit_form.h"
#include "shell/main_form.h"
#include "support/real_mouse.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "view/paste_area_widget.h"
#include "view/paste_block_widget.h"

namespace vorbelle {
namespace {

using test::Cell;
using test::FormsTest;
using test::Scripted;

const QString kQuestion = QString::fromUtf8(
    "Τα αρχικά γραφικά έχουν μεγαλύτερη ανάλυση από του προορισμού. Κάποια bitplanes θα "
    "χαθούν. Να επικολληθούν;   ");

// --- real mouse events ---

QWindow* MainWindow() { return MainForm->windowHandle(); }
QPoint InWindow(QWidget* w, QPoint p) { return MainWindow()->mapFromGlobal(w->mapToGlobal(p)); }
void Press(QWidget* w, Qt::MouseButton b, QPoint p) { QTest::mousePress(MainWindow(), b, {}, InWindow(w, p)); }
void MoveTo(QWidget* w, QPoint p) { QTest::mouseMove(MainWindow(), InWindow(w, p)); }
void Release(QWidget* w, Qt::MouseButton b, QPoint p) {
  QTest::mouseRelease(MainWindow(), b, {}, InWindow(w, p));
}
void Click(QWidget* w, Qt::MouseButton b, QPoint p) {
  Press(w, b, p);
  Release(w, b, p);
}

// A right drag from one cell to a point, in a few moves as a hand makes it.
void RightDrag(TChildForm* v, QPoint from, QPoint to) {
  Press(v, Qt::RightButton, from);
  for (int step = 1; step <= 3; ++step) MoveTo(v, from + (to - from) * step / 3);
  Release(v, Qt::RightButton, to);
}

// Drags the floating block by a point of its own until its top-left corner
// would be at `corner` of the view, and lets it go there.
void DragBlock(TChildForm* v, QPoint corner, QPoint grab = {7, 5}) {
  TPasteBlock* block = v->PastePanel;
  Press(block, Qt::LeftButton, grab);
  const QPoint start = block->pos() + grab;
  const QPoint end = corner + grab;
  MoveTo(v, start + (end - start) / 2);
  MoveTo(v, end);
  Release(v, Qt::LeftButton, end);
}

// --- the block, decoded and encoded on its own ---

using Tile = std::vector<uint8_t>;  // 64 colour indexes

// Tile (c, r) of the view's page decoded from the image bytes; bytes past
// the end of the image read as 0.
Tile TileOfPage(const TChildForm* v, int c, int r) {
  const int64_t start = v->Offset + (int64_t(r) * v->Cols + c) * v->BytesPerTile;
  std::vector<uint8_t> bytes(size_t(v->BytesPerTile), 0);
  for (int i = 0; i < v->BytesPerTile; ++i)
    if (start + i < v->RomSize) bytes[size_t(i)] = v->Rom[size_t(start + i)];
  TTileBitmap one = test::MakeTileBitmap(1, 1, v->TileFormat);
  test::DecodeCell(bytes.data(), one, 0, 0);
  return test::CellPixels(one, 0, 0);
}

// The tiles of a rectangle of the page, row by row.
std::vector<Tile> BlockOfPage(const TChildForm* v, const CellRect& cells) {
  std::vector<Tile> tiles;
  for (int r = cells.Top; r < cells.Bottom; ++r)
    for (int c = cells.Left; c < cells.Right; ++c) tiles.push_back(TileOfPage(v, c, r));
  return tiles;
}

std::vector<Tile> TilesOf(const TTileBitmap& b) {
  std::vector<Tile> tiles;
  for (int r = 0; r < b.RowCount; ++r)
    for (int c = 0; c < b.ColCount; ++c) tiles.push_back(test::CellPixels(b, c, r));
  return tiles;
}

// The target's bytes once a block of w tiles a row lands with its top-left
// tile on cell (col, row): each tile re-encoded in the target's format,
// wrapped every Cols tiles, where it lies wholly inside the image.
std::vector<uint8_t> AfterPaste(const TChildForm* target, const std::vector<Tile>& block, int w,
                                int col, int row) {
  std::vector<uint8_t> bytes = test::RomBytes(target);
  TTileBitmap one = test::MakeTileBitmap(1, 1, target->TileFormat);
  for (size_t k = 0; k < block.size(); ++k) {
    const int r = int(k) / w;
    const int c = int(k) % w;
    const int64_t start =
        target->Offset + (int64_t(row + r) * target->Cols + col + c) * target->BytesPerTile;
    if (start + target->BytesPerTile > target->RomSize) continue;
    test::FillBits(one, block[k]);
    const std::vector<uint8_t> encoded = test::EncodeCell(one, 0, 0);
    std::copy(encoded.begin(), encoded.end(), bytes.begin() + start);
  }
  return bytes;
}

QRgb Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
QRgb Inverted(QRgb c) { return (c ^ 0xFFFFFFu) & 0xFFFFFFu; }

// Pixels of the page area (the back buffer's size) in which two pictures differ.
int Differences(const QImage& a, const QImage& b, QSize area) {
  int differ = 0;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) differ += Rgb(a, x, y) != Rgb(b, x, y);
  return differ;
}

// Counts what the view paints.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QWidget* w) : widget_(w) { w->installEventFilter(this); }
  ~PaintLog() override { widget_->removeEventFilter(this); }
  std::vector<QRegion> Regions;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint)
      Regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }

 private:
  QWidget* widget_;
};

class SelectionPasteForm : public FormsTest {
 protected:
  void Close(TChildForm* view) {
    view->RequestClose();
    ProcessEvents();
  }

  // Gives the main window the keyboard, as a click on it would.
  static bool Focus(TChildForm* view) {
    MainForm->activateWindow();
    if (!QTest::qWaitForWindowActive(MainForm, 1000)) return false;
    if (QApplication::activeWindow() != MainForm) QApplication::setActiveWindow(MainForm);
    MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(view));
    view->setFocus();
    return QApplication::focusWidget() == view;
  }

  // Selects a rectangle of cells with the right button and copies it.
  static void CopyCells(TChildForm* v, const CellRect& cells) {
    RightDrag(v, Cell(v, cells.Left, cells.Top), Cell(v, cells.Right - 1, cells.Bottom - 1));
    ASSERT_EQ(v->Selection(), cells);
    v->Copy1Click();
    ASSERT_TRUE(Workspace->ClipFull);
  }
};

// --- the selection ---

TEST_F(SelectionPasteForm, RightDragSelectsTheCellsItSpans) {
  struct Case {
    const char* what;
    QPoint from;
    std::function<QPoint(const TChildForm*)> to;
    CellRect expected;
  };
  const Case cases[] = {
      {"press and release on one tile", {3 * 24 + 5, 4 * 24 + 20},
       [](const TChildForm* v) { return Cell(v, 3, 4); }, {3, 4, 4, 5}},
      {"from (5, 5) up to (2, 3)", {5 * 24 + 12, 5 * 24 + 12},
       [](const TChildForm* v) { return Cell(v, 2, 3); }, {2, 3, 6, 6}},
      {"from (2, 3) down to (5, 5)", {2 * 24 + 12, 3 * 24 + 12},
       [](const TChildForm* v) { return Cell(v, 5, 5); }, {2, 3, 6, 6}},
      {"past the scroll bar and below the window", {14 * 24 + 3, 13 * 24 + 3},
       [](const TChildForm* v) { return QPoint(v->width() + 40, v->height() + 60); }, {14, 13, 16, 16}},
      {"above and left of the window", {2 * 24 + 12, 2 * 24 + 12},
       [](const TChildForm*) { return QPoint(-40, -30); }, {0, 0, 3, 3}},
  };
  TChildForm* view = Open("select.sms", test::RandomBytes(0x10000, 31));
  ASSERT_NE(view, nullptr);
  view->MoveTo(3 * 512 + 32);  // a page that starts on no row boundary of the file
  ProcessEvents();
  view->EndSelection();
  view->FormPaint();
  const QImage plain = view->BackBuffer.copy();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Press(view, Qt::RightButton, c.from);
    EXPECT_TRUE(view->Selecting);
    EXPECT_TRUE(view->SelShown);
    const QPoint to = c.to(view);
    MoveTo(view, (c.from + to) / 2);
    MoveTo(view, to);
    Release(view, Qt::RightButton, to);
    EXPECT_FALSE(view->Selecting);
    EXPECT_TRUE(view->SelShown);
    EXPECT_EQ(view->Selection(), c.expected);
    // The window shows exactly the selected cells inverted.
    const QImage shown = view->grab().toImage();
    const QRect cells(c.expected.Left * 24, c.expected.Top * 24, c.expected.Width() * 24,
                      c.expected.Height() * 24);
    int wrong = 0;
    for (int y = 0; y < 384; ++y)
      for (int x = 0; x < 384; ++x)
        wrong += Rgb(shown, x, y) != (cells.contains(x, y) ? Inverted(Rgb(plain, x, y)) : Rgb(plain, x, y));
    EXPECT_EQ(wrong, 0);
    // Copy takes exactly those tiles.
    view->Copy1Click();
    EXPECT_TRUE(Workspace->ClipFull);
    EXPECT_EQ(Workspace->ClipTiles.ColCount, c.expected.Width());
    EXPECT_EQ(Workspace->ClipTiles.RowCount, c.expected.Height());
    EXPECT_EQ(TilesOf(Workspace->ClipTiles), BlockOfPage(view, c.expected));
    EXPECT_EQ(view->Selection(), c.expected);  // Copy leaves the selection as it is
    EXPECT_TRUE(view->SelShown);
  }
  // A left press drops the selection.
  Click(view, Qt::LeftButton, Cell(view, 8, 8));
  EXPECT_FALSE(view->SelShown);
  EXPECT_EQ(Differences(view->grab().toImage(), plain, plain.size()), 0);
}

TEST_F(SelectionPasteForm, DraggingTheSelectionPaintsOnlyTheCellsItChanges) {
  TChildForm* view = Open("paint.sms", test::RandomBytes(0x10000, 32));
  ASSERT_NE(view, nullptr);
  ProcessEvents();
  // A decode would put the real pixel back here, far from the drag.
  const size_t far = size_t(14 * 8) * size_t(view->TileBitmap.PixelWidth()) + 14 * 8;
  const uint8_t real = view->TileBitmap.Bits[far];
  view->TileBitmap.Bits[far] = uint8_t(real ^ 1);
  std::vector<QRegion> painted;
  {
    view->repaint();  // what opening left to paint is painted now
    ProcessEvents();
    PaintLog log(view);
    Press(view, Qt::RightButton, Cell(view, 2, 2));
    for (int c = 3; c <= 7; ++c) MoveTo(view, Cell(view, c, c - 1));
    MoveTo(view, Cell(view, 4, 3));  // back again: the rectangle shrinks
    Release(view, Qt::RightButton, Cell(view, 4, 3));
    ProcessEvents();
    painted = log.Regions;
  }
  EXPECT_EQ(view->Selection(), (CellRect{2, 2, 5, 4}));
  ASSERT_FALSE(painted.empty());
  // Every paint stays within the cells the drag passed over, never the page.
  const QRect passed(2 * 24, 2 * 24, 6 * 24, 5 * 24);
  int64_t area = 0;
  for (const QRegion& region : painted) {
    EXPECT_TRUE(passed.contains(region.boundingRect())) << region.boundingRect().x() << ","
                                                        << region.boundingRect().y() << " "
                                                        << region.boundingRect().width() << "x"
                                                        << region.boundingRect().height();
    for (const QRect& r : region) area += int64_t(r.width()) * r.height();
  }
  EXPECT_LT(area, 384 * 384);
  EXPECT_EQ(view->TileBitmap.Bits[far], uint8_t(real ^ 1));  // nothing was decoded
  // What the window shows is the back buffer with its highlight.
  EXPECT_EQ(Differences(view->grab().toImage(), view->BackBuffer, view->BackBuffer.size()), 0);
}

TEST_F(SelectionPasteForm, TheSelectionKeepsItsCellsUntilTheOffsetMoves) {
  struct Case {
    const char* what;
    std::function<void(TChildForm*)> action;
    bool kept;
    bool atTheEnd = false;  // starts from the last page
  };
  const Case cases[] = {
      {"zoom in", [](TChildForm*) { MainForm->ZoomInSpdBtnClick(); }, true},
      {"zoom out", [](TChildForm*) { MainForm->ZoomOutSpdBtnClick(); }, true},
      {"one more column", [](TChildForm* v) { v->FormKeyDown(VK_RIGHT, ssShift); }, true},
      {"a format with the same offset", [](TChildForm* v) { v->FormatItems[tfGBA]->trigger(); }, true},
      {"the format key at the same offset", [](TChildForm* v) { v->FormKeyDown('1', 0); }, true},
      {"a format whose minimum moves the offset",
       [](TChildForm* v) { v->FormatItems[tfSNES]->trigger(); }, false},
      {"a page grown at the end pulls the offset back",
       [](TChildForm* v) { v->FormKeyDown(VK_DOWN, ssShift); }, false, true},
      {"page down", [](TChildForm* v) { v->FormKeyDown(VK_NEXT, 0); }, false},
      {"the scroll bar", [](TChildForm* v) { v->ScrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TChildForm* view = Open("keep.bin", test::RandomBytes(0x10000, 33));
    ASSERT_NE(view, nullptr);
    view->MoveTo(c.atTheEnd ? view->Range().Max : 256);
    RightDrag(view, Cell(view, 3, 2), Cell(view, 6, 4));
    const CellRect selected{3, 2, 7, 5};
    ASSERT_EQ(view->Selection(), selected);
    const int32_t offset = view->Offset;
    c.action(view);
    EXPECT_EQ(view->Offset != offset, !c.kept);
    EXPECT_EQ(view->SelShown, c.kept);
    if (c.kept) {
      EXPECT_EQ(view->Selection(), selected);
      // The highlight lies on the same cells at the new cell size.
      const uint8_t index = view->TileBitmap.Bits[size_t(2 * 8 + 1) * size_t(view->TileBitmap.PixelWidth()) + 3 * 8 + 1];
      const RgbQuad q = view->TileBitmap.Info.bmiColors[index];
      EXPECT_EQ(Rgb(view->BackBuffer, 3 * view->CellWidth + view->Zoom, 2 * view->CellHeight + view->Zoom),
                Inverted(qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue)));
      view->Copy1Click();
      EXPECT_EQ(TilesOf(Workspace->ClipTiles), BlockOfPage(view, selected));
    }
    Close(view);
  }
}

TEST_F(SelectionPasteForm, ShrinkingThePageKeepsTheSelectedCellsStillOnIt) {
  TChildForm* view = Open("shrink.bin", test::RandomBytes(0x10000, 34));
  ASSERT_NE(view, nullptr);
  RightDrag(view, Cell(view, 12, 2), Cell(view, 14, 3));
  ASSERT_EQ(view->Selection(), (CellRect{12, 2, 15, 4}));
  for (int i = 0; i < 3; ++i) view->FormKeyDown(VK_LEFT, ssShift);
  ASSERT_EQ(view->Cols, 13);
  EXPECT_TRUE(view->SelShown);
  EXPECT_EQ(view->Selection(), (CellRect{12, 2, 13, 4}));
  view->Copy1Click();
  EXPECT_EQ(Workspace->ClipTiles.ColCount, 1);
  EXPECT_EQ(Workspace->ClipTiles.SkipTiles, 12);
  EXPECT_EQ(TilesOf(Workspace->ClipTiles), BlockOfPage(view, {12, 2, 13, 4}));
  view->FormKeyDown(VK_LEFT, ssShift);
  EXPECT_FALSE(view->SelShown);
}

TEST_F(SelectionPasteForm, AScrollDuringARightDragEndsTheSelection) {
  struct Case {
    const char* what;
    std::function<void(TChildForm*)> scroll;
  };
  const Case cases[] = {
      {"page down", [](TChildForm* v) { QTest::keyClick(v, Qt::Key_PageDown); }},
      {"the wheel", [](TChildForm* v) {
         const QPoint at = Cell(v, 5, 4);
         QWheelEvent wheel(at, v->mapToGlobal(at), QPoint(),
                           QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::RightButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(v, &wheel);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TChildForm* view = Open("scroll.sms", test::RandomBytes(0x10000, 50));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Focus(view));
    Press(view, Qt::RightButton, Cell(view, 2, 2));
    MoveTo(view, Cell(view, 5, 4));
    ASSERT_EQ(view->Selection(), (CellRect{2, 2, 6, 5}));
    const int32_t offset = view->Offset;
    c.scroll(view);
    ASSERT_NE(view->Offset, offset);
    EXPECT_FALSE(view->SelShown);
    EXPECT_FALSE(view->Selecting);
    // The button is still held: moving on highlights nothing on the new page.
    const QImage plain = view->BackBuffer.copy();
    MoveTo(view, Cell(view, 9, 8));
    MoveTo(view, Cell(view, 1, 1));
    Release(view, Qt::RightButton, Cell(view, 1, 1));
    ProcessEvents();
    EXPECT_FALSE(view->SelShown);
    EXPECT_EQ(Differences(view->BackBuffer, plain, plain.size()), 0);
    EXPECT_EQ(Differences(view->grab().toImage(), plain, plain.size()), 0);
    view->Copy1Click();
    EXPECT_FALSE(Workspace->ClipFull);
    Close(view);
  }
}

// --- copy ---

TEST_F(SelectionPasteForm, CopyReadsTheBlockAgainFromTheImageBytes) {
  TChildForm* view = Open("copy.smd", test::RandomBytes(0x10000, 35));  // Genesis, 4 bpp
  ASSERT_NE(view, nullptr);
  view->MoveTo(4096 + 64);
  RightDrag(view, Cell(view, 9, 7), Cell(view, 11, 8));
  ASSERT_EQ(view->Selection(), (CellRect{9, 7, 12, 9}));
  // Whatever the screen holds, the block comes from the bytes.
  std::fill_n(view->TileBitmap.Bits, view->TileBitmap.ImageSize, 0x0F);
  for (int i = 0; i < 16; ++i) view->TileBitmap.Info.bmiColors[size_t(i)] = {uint8_t(i), 2, 3, 0};
  view->Copy1Click();
  const TTileBitmap& clip = Workspace->ClipTiles;
  EXPECT_EQ(clip.TileWidth, 8);
  EXPECT_EQ(clip.TileHeight, 8);
  EXPECT_EQ(clip.Format, tfGenesis);
  EXPECT_EQ(clip.BytesPerTile, 32);
  EXPECT_EQ(clip.BitsPerPixel, 4);
  EXPECT_EQ(clip.SkipTiles, 16 - 3);
  EXPECT_EQ(clip.DecodeCols, 3);
  EXPECT_EQ(clip.DecodeRows, 2);
  EXPECT_EQ(clip.DestCol, 0);
  EXPECT_EQ(clip.DestRow, 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(clip.Info.bmiColors[size_t(i)].rgbBlue, i) << i;
  EXPECT_EQ(TilesOf(clip), BlockOfPage(view, {9, 7, 12, 9}));
  EXPECT_EQ(&clip, &Workspace->ClipTiles);
}

TEST_F(SelectionPasteForm, CopyPastTheEndOfAShortImageGivesColour0AsTheViewShows) {
  // 100 bytes of 0xFF as tf1bpp: tile 12 has four rows, the tiles after it none.
  TChildForm* view = Open("short.bin", std::vector<uint8_t>(100, 0xFF));
  ASSERT_NE(view, nullptr);
  RightDrag(view, Cell(view, 10, 0), Cell(view, 15, 1));
  ASSERT_EQ(view->Selection(), (CellRect{10, 0, 16, 2}));
  view->Copy1Click();
  const std::vector<Tile> copied = TilesOf(Workspace->ClipTiles);
  ASSERT_EQ(copied.size(), 12u);
  for (size_t k = 0; k < copied.size(); ++k) {
    const int c = 10 + int(k % 6);
    const int r = int(k / 6);
    Tile expected(64, 0);
    for (int y = 0; y < 8; ++y)
      if ((r * 16 + c) * 8 + y < 100) std::fill_n(expected.begin() + y * 8, 8, 1);
    EXPECT_EQ(copied[k], expected) << "tile " << c << ", " << r;
    EXPECT_EQ(copied[k], test::CellPixels(view->TileBitmap, c, r)) << "as shown";
  }
}

TEST_F(SelectionPasteForm, CopyWithoutSelectionAndPasteWithAnEmptyClipboardDoNothing) {
  TChildForm* view = Open("nothing.bin", test::RandomBytes(4096, 36));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Focus(view));
  const std::vector<uint8_t> before = test::RomBytes(view);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_FALSE(Workspace->ClipFull);
  EXPECT_EQ(Workspace->ClipTiles.Bits, nullptr);
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_FALSE(view->Placing);
  EXPECT_EQ(view->PastePanel, nullptr);
  EXPECT_TRUE(Scripted().Messages.empty());
  EXPECT_EQ(view->Rom, before);
  EXPECT_FALSE(view->Modified);
}

// --- the Edit menu ---

TEST_F(SelectionPasteForm, EditMenuEnablesItsItemsAndTheShortcutsStayLive) {
  TChildForm* view = Open("menu.bin", test::RandomBytes(4096, 37));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Focus(view));
  auto shownItems = [view] {
    view->Edit1->popup(QPoint(0, 0));
    const std::array<bool, 3> enabled = {view->Copy1->isEnabled(), view->ExportBitmap1->isEnabled(),
                                         view->Paste1->isEnabled()};
    view->Edit1->hide();
    return enabled;
  };
  EXPECT_EQ(shownItems(), (std::array<bool, 3>{false, false, false}));
  // The items shown disabled still answer their shortcuts once a selection is there.
  ASSERT_TRUE(Focus(view));
  RightDrag(view, Cell(view, 1, 1), Cell(view, 2, 1));
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(Workspace->ClipFull);
  EXPECT_EQ(Workspace->ClipTiles.ColCount, 2);
  EXPECT_EQ(shownItems(), (std::array<bool, 3>{true, true, true}));
  ASSERT_TRUE(Focus(view));
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(view->Placing);
  // A left press drops the selection; the clipboard stays full.
  Click(view, Qt::LeftButton, Cell(view, 9, 9));
  EXPECT_EQ(shownItems(), (std::array<bool, 3>{false, false, true}));
}

// --- paste ---

TEST_F(SelectionPasteForm, PasteAsksOnlyWhenBitPlanesWouldBeLost) {
  struct Case {
    const char* what;
    const char* source;
    const char* target;
    int answer;  // 0: no question expected
    bool placed;
  };
  const Case cases[] = {
      {"4 bpp into 2 bpp, No", "from.smd", "to.gb", IDNO, false},
      {"4 bpp into 2 bpp, Yes", "from.smd", "to.gb", IDYES, true},
      {"2 bpp into 4 bpp", "from.gb", "to.smd", 0, true},
      {"3 bpp into 4 bpp", "from.bin", "to.smc", 0, true},
      {"4 bpp into 4 bpp of another layout", "from.smd", "to.sms", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scripted().Reset();
    TChildForm* source = Open(c.source, test::RandomBytes(0x10000, 38));
    ASSERT_NE(source, nullptr);
    if (std::string(c.what).starts_with("3 bpp")) source->FormatItems[tfSNES3bpp]->trigger();
    source->MoveTo(4096);
    const CellRect cells{4, 5, 7, 7};
    CopyCells(source, cells);
    const std::vector<Tile> block = BlockOfPage(source, cells);
    TChildForm* target = Open(c.target, test::RandomBytes(0x10000, 39));
    ASSERT_NE(target, nullptr);
    target->MoveTo(2048);
    const std::vector<uint8_t> before = test::RomBytes(target);
    if (c.answer) Scripted().MessageAnswers.push_back(c.answer);

    target->Paste1Click();
    if (c.answer) {
      ASSERT_EQ(Scripted().Messages.size(), 1u);
      EXPECT_EQ(Scripted().Messages[0].Text, kQuestion);
      EXPECT_EQ(Scripted().Messages[0].Caption, QStringLiteral("Vorbelle"));
      EXPECT_EQ(Scripted().Messages[0].Flags, MB_ICONQUESTION | MB_YESNO);
    } else {
      EXPECT_TRUE(Scripted().Messages.empty());
    }
    EXPECT_EQ(target->Placing, c.placed);
    if (!c.placed) {
      EXPECT_EQ(target->PastePanel, nullptr);
      Click(target, Qt::LeftButton, Cell(target, 1, 1));
      EXPECT_EQ(target->Rom, before);
      EXPECT_FALSE(target->Modified);
    } else {
      DragBlock(target, {2 * target->CellWidth + 5, 3 * target->CellHeight + 9});
      ASSERT_EQ(target->PasteCol, 2);
      ASSERT_EQ(target->PasteRow, 3);
      const std::vector<uint8_t> expected = AfterPaste(target, block, 3, 2, 3);
      Click(target, Qt::RightButton, Cell(target, 12, 12));  // writes, and picks nothing
      EXPECT_EQ(target->Rom, expected);
      EXPECT_NE(target->Rom, before);
      EXPECT_TRUE(target->Modified);
      // Each index keeps its low bits per pixel, and no more.
      const int mask = (1 << target->BitsPerPixel) - 1;
      const std::vector<Tile> written = BlockOfPage(target, {2, 3, 5, 5});
      int wrong = 0;
      for (size_t k = 0; k < block.size(); ++k)
        for (size_t i = 0; i < 64; ++i) wrong += written[k][i] != (block[k][i] & mask);
      EXPECT_EQ(wrong, 0);
      // The view shows what it wrote.
      EXPECT_EQ(test::CellPixels(target->TileBitmap, 2, 3), written[0]);
    }
    Close(target);
    Close(source);
  }
}

TEST_F(SelectionPasteForm, TheFloatingBlockShowsTheClipboardAtTheViewsZoom) {
  TChildForm* source = Open("show.sms", test::RandomBytes(0x10000, 40));
  ASSERT_NE(source, nullptr);
  CopyCells(source, {1, 1, 3, 2});
  TChildForm* target = Open("zoom.sms", test::RandomBytes(0x10000, 41));
  ASSERT_NE(target, nullptr);
  MainForm->ZoomInSpdBtnClick();
  ASSERT_EQ(target->Zoom, 4);
  target->Paste1Click();
  TPasteBlock* block = target->PastePanel;
  ASSERT_NE(block, nullptr);
  // It floats in the view's tile area, which ends where the scroll bar begins.
  ASSERT_NE(target->PasteArea, nullptr);
  EXPECT_EQ(block->parentWidget(), target->PasteArea);
  EXPECT_EQ(target->PasteArea->parentWidget(), target);
  EXPECT_EQ(target->PasteArea->geometry(), QRect(0, 0, target->ScrollBar->x(), target->height()));
  EXPECT_TRUE(block->isVisible());
  EXPECT_EQ(block->geometry(), QRect(0, 0, 2 * 8 * 4, 8 * 4));
  EXPECT_TRUE(block->testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_TRUE(block->testAttribute(Qt::WA_NoSystemBackground));
  EXPECT_EQ(block->cursor().shape(), Qt::SizeAllCursor);
  // In the clipboard's colours, each pixel a 4 x 4 square, on screen too.
  ProcessEvents();
  const QImage shown = target->grab().toImage();
  const QImage alone = block->grab().toImage();
  const TTileBitmap& clip = Workspace->ClipTiles;
  int wrong = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const RgbQuad q = clip.Info.bmiColors[clip.Bits[(y / 4) * 16 + x / 4]];
      const QRgb expected = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue) & 0xFFFFFF;
      wrong += Rgb(alone, x, y) != expected;
      wrong += Rgb(shown, x, y) != expected;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(SelectionPasteForm, ReleaseClampsTheBlockIntoThePageAndSnapsItToACell) {
  struct Case {
    const char* what;
    QPoint corner;  // where the block's top-left corner is let go, in view pixels
    int col, row;
  };
  const Case cases[] = {
      {"inside a cell", {5 * 24 + 13, 2 * 24 + 23}, 5, 2},
      {"on a cell's corner", {7 * 24, 9 * 24}, 7, 9},
      {"above and left of the page", {-50, -30}, 0, 0},
      {"right of the last column", {16 * 24 + 30, 4 * 24}, 15, 4},
      {"on the last pixel", {383, 383}, 15, 15},
      {"below the window", {3 * 24 + 2, 384 + 100}, 3, 15},
  };
  TChildForm* view = Open("snap.sms", test::RandomBytes(0x10000, 42));
  ASSERT_NE(view, nullptr);
  CopyCells(view, {0, 0, 2, 2});
  view->Paste1Click();
  TPasteBlock* block = view->PastePanel;
  ASSERT_NE(block, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QPoint grab(11, 6);
    const QPoint start = block->pos();
    Press(block, Qt::LeftButton, grab);
    EXPECT_TRUE(view->PasteMoving);
    // While it moves, the grab point stays under the cursor, without limits.
    const QPoint held = c.corner + grab;
    MoveTo(view, (start + grab + held) / 2);
    MoveTo(view, held);
    EXPECT_EQ(block->pos(), c.corner);
    EXPECT_EQ(block->mapTo(view, grab), held);
    Release(view, Qt::LeftButton, held);
    EXPECT_FALSE(view->PasteMoving);
    EXPECT_EQ(view->PasteCol, c.col);
    EXPECT_EQ(view->PasteRow, c.row);
    EXPECT_EQ(block->pos(), QPoint(c.col * 24, c.row * 24));
    EXPECT_TRUE(view->Placing);
    // Moves without a button change nothing.
    MoveTo(view, Cell(view, 1, 1));
    EXPECT_EQ(block->pos(), QPoint(c.col * 24, c.row * 24));
  }
  EXPECT_FALSE(view->Modified);
}

TEST_F(SelectionPasteForm, AWaitingBlockStaysOnItsCellThroughZoomAndASmallerPage) {
  TChildForm* view = Open("layout.sms", test::RandomBytes(0x10000, 49));
  ASSERT_NE(view, nullptr);
  CopyCells(view, {0, 0, 2, 1});
  const std::vector<Tile> block = BlockOfPage(view, {0, 0, 2, 1});
  view->Paste1Click();
  DragBlock(view, Cell(view, 12, 4));
  ASSERT_EQ(view->PasteCol, 12);
  MainForm->ZoomInSpdBtnClick();
  ASSERT_EQ(view->Zoom, 4);
  // The picture follows the new cell size and sits on the same cell.
  EXPECT_EQ(view->PastePanel->geometry(), QRect(12 * 32, 4 * 32, 2 * 32, 32));
  EXPECT_EQ(view->PastePanel->grab().size(), QSize(64, 32));
  // A page that loses the block's column keeps it on the last one.
  for (int i = 0; i < 5; ++i) view->FormKeyDown(VK_LEFT, ssShift);
  ASSERT_EQ(view->Cols, 11);
  EXPECT_EQ(view->PasteCol, 10);
  EXPECT_EQ(view->PastePanel->pos(), QPoint(10 * 32, 4 * 32));
  const std::vector<uint8_t> expected = AfterPaste(view, block, 2, 10, 4);
  Click(view, Qt::RightButton, Cell(view, 2, 9));
  EXPECT_EQ(view->Rom, expected);
}

TEST_F(SelectionPasteForm, ABlockPastTheRightEdgeWrapsAndALeftPressWritesThenPicks) {
  TChildForm* view = Open("wrap.sms", test::RandomBytes(0x10000, 43));
  ASSERT_NE(view, nullptr);
  CopyCells(view, {3, 9, 7, 11});  // 4 x 2
  const std::vector<Tile> block = BlockOfPage(view, {3, 9, 7, 11});
  view->MoveTo(8192);
  view->Paste1Click();
  DragBlock(view, {14 * 24 + 3, 4 * 24});
  ASSERT_EQ(view->PasteCol, 14);
  ASSERT_EQ(view->PasteRow, 4);
  const std::vector<uint8_t> expected = AfterPaste(view, block, 4, 14, 4);
  // Cell (0, 5) holds the third tile of the block's first row once written.
  Click(view, Qt::LeftButton, Cell(view, 0, 5));
  EXPECT_FALSE(view->Placing);
  EXPECT_FALSE(view->PastePanel->isVisible());
  EXPECT_EQ(view->Rom, expected);
  EXPECT_EQ(BlockOfPage(view, {0, 5, 2, 6}), (std::vector<Tile>{block[2], block[3]}));
  EXPECT_EQ(BlockOfPage(view, {0, 6, 2, 7}), (std::vector<Tile>{block[6], block[7]}));
  // The press then picked that tile for the editor, new pixels and all.
  EXPECT_EQ(EditForm->OwnerView, view);
  EXPECT_EQ(EditForm->TileOffset, 8192 + 5 * 16 * 32);
  EXPECT_EQ(view->CurrentTile, 8192 + 5 * 16 * 32);
  EXPECT_EQ(test::CellPixels(EditForm->TileBitmap, 0, 0), block[2]);
}

TEST_F(SelectionPasteForm, EscapeDeleteOrASecondPasteDropTheBlockUnwritten) {
  struct Case {
    const char* what;
    std::function<void(TChildForm*)> drop;
    bool pastedAgain;
  };
  const Case cases[] = {
      {"Escape", [](TChildForm* v) { QTest::keyClick(v, Qt::Key_Escape); }, false},
      {"Delete", [](TChildForm* v) { QTest::keyClick(v, Qt::Key_Delete); }, false},
      {"a second paste", [](TChildForm* v) { v->Paste1Click(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TChildForm* view = Open("drop.sms", test::RandomBytes(0x10000, 44));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Focus(view));
    CopyCells(view, {4, 4, 6, 6});
    const std::vector<Tile> block = BlockOfPage(view, {4, 4, 6, 6});
    const std::vector<uint8_t> before = test::RomBytes(view);
    view->Paste1Click();
    DragBlock(view, Cell(view, 9, 9));
    ASSERT_EQ(view->PasteCol, 9);
    c.drop(view);
    EXPECT_EQ(view->Placing, c.pastedAgain);
    EXPECT_EQ(view->PastePanel->isVisible(), c.pastedAgain);
    EXPECT_EQ(view->findChildren<TPasteBlock*>().size(), 1u);
    // Only the second block is written, at cell (0, 0) where it appeared;
    // cell (9, 9) keeps its bytes either way.
    const std::vector<uint8_t> expected = c.pastedAgain ? AfterPaste(view, block, 2, 0, 0) : before;
    Click(view, Qt::LeftButton, Cell(view, 12, 12));
    EXPECT_FALSE(view->Placing);
    EXPECT_EQ(view->Rom, expected);
    EXPECT_EQ(view->Modified, c.pastedAgain);
    Close(view);
  }
}

TEST_F(SelectionPasteForm, ABlockNearTheEndWritesOnlyTheTilesWhollyInside) {
  struct Case {
    const char* what;
    int col, row;
  };
  // 8176 bytes of SMS, one page of 16 x 16 tiles of 32 bytes: the last tile
  // (15, 15) has only 16 bytes.
  const Case cases[] = {
      {"over the cut tile", 13, 14},
      {"wrapping past the end", 14, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TChildForm* view = Open("end.sms", test::RandomBytes(8192 - 16, 45));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Range().Max, 0);
    CopyCells(view, {0, 0, 3, 2});
    const std::vector<Tile> block = BlockOfPage(view, {0, 0, 3, 2});
    const std::vector<uint8_t> before = test::RomBytes(view);
    view->Paste1Click();
    DragBlock(view, Cell(view, c.col, c.row));
    ASSERT_EQ(view->PasteCol, c.col);
    const std::vector<uint8_t> expected = AfterPaste(view, block, 3, c.col, c.row);
    Click(view, Qt::RightButton, Cell(view, 2, 2));
    EXPECT_EQ(view->Rom, expected);
    EXPECT_NE(expected, before);
    // The cut tile's bytes are the file's own.
    EXPECT_TRUE(std::equal(before.begin() + 8160, before.end(), view->Rom.begin() + 8160));
    EXPECT_TRUE(view->Modified);
    Close(view);
  }
}

TEST_F(SelectionPasteForm, TheScrollBarStaysAboveTheBlockWhichKeepsItsScreenCell) {
  TChildForm* view = Open("above.sms", test::RandomBytes(0x10000, 46));
  ASSERT_NE(view, nullptr);
  CopyCells(view, {0, 0, 3, 3});
  const std::vector<Tile> block = BlockOfPage(view, {0, 0, 3, 3});
  view->Paste1Click();
  DragBlock(view, Cell(view, 15, 2));
  ASSERT_EQ(view->PasteCol, 15);
  const QPoint onBar(view->ScrollBar->x() + 8, view->ScrollBar->y() + view->ScrollBar->height() - 40);
  ASSERT_TRUE(view->PastePanel->geometry().contains(QPoint(onBar.x(), 3 * 24)));
  EXPECT_EQ(view->childAt(QPoint(onBar.x(), 3 * 24)), view->ScrollBar);
  // A click there reaches the scroll bar: a page down, with the block still waiting.
  Click(view, Qt::LeftButton, onBar);
  EXPECT_EQ(view->Offset, 8192);
  EXPECT_TRUE(view->Placing);
  // It lands on the same screen cell of the new page.
  const std::vector<uint8_t> expected = AfterPaste(view, block, 3, 15, 2);
  Click(view, Qt::RightButton, Cell(view, 4, 10));
  EXPECT_EQ(view->Rom, expected);
  EXPECT_EQ(BlockOfPage(view, {15, 2, 16, 3}), (std::vector<Tile>{block[0]}));
}

TEST_F(SelectionPasteForm, APlacedBlockWritesWhatItShowsAndTheEditorFollows) {
  TChildForm* source = Open("a.sms", test::RandomBytes(0x10000, 47));
  TChildForm* target = Open("b.sms", test::RandomBytes(0x10000, 48));
  ASSERT_TRUE(source && target);
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(source));
  CopyCells(source, {2, 2, 4, 3});
  const std::vector<Tile> block = BlockOfPage(source, {2, 2, 4, 3});
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(target));
  Click(target, Qt::LeftButton, Cell(target, 5, 5));  // the editor takes tile (5, 5)
  ASSERT_EQ(EditForm->TileOffset, (5 * 16 + 5) * 32);
  target->Paste1Click();
  DragBlock(target, Cell(target, 4, 5));
  // Another copy replaces the clipboard while the block waits.
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(source));
  CopyCells(source, {8, 8, 9, 9});
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(target));
  const std::vector<uint8_t> expected = AfterPaste(target, block, 2, 4, 5);
  Click(target, Qt::RightButton, Cell(target, 12, 12));
  EXPECT_EQ(target->Rom, expected);
  // The editor shows its tile's new pixels, so that its next stroke keeps them.
  EXPECT_EQ(EditForm->OwnerView, target);
  EXPECT_EQ(test::CellPixels(EditForm->TileBitmap, 0, 0), block[1]);
  EXPECT_EQ(target->Undo.UndoCount, 0);  // a paste records no undo
}

TEST_F(SelectionPasteForm, TheClipboardOutlivesTheViewItWasCopiedFrom) {
  TChildForm* source = Open("gone.smd", test::RandomBytes(0x10000, 51));  // Genesis
  ASSERT_NE(source, nullptr);
  source->MoveTo(2048);
  CopyCells(source, {5, 6, 7, 9});
  const std::vector<Tile> block = BlockOfPage(source, {5, 6, 7, 9});
  Close(source);
  ASSERT_EQ(MainForm->MDIChildCount(), 0);
  EXPECT_TRUE(Workspace->ClipFull);
  TChildForm* target = Open("stays.sms", test::RandomBytes(0x10000, 52));
  ASSERT_NE(target, nullptr);
  target->Paste1Click();
  ASSERT_TRUE(target->Placing);
  EXPECT_TRUE(Scripted().Messages.empty());
  DragBlock(target, Cell(target, 3, 10));
  const std::vector<uint8_t> expected = AfterPaste(target, block, 2, 3, 10);
  Click(target, Qt::LeftButton, Cell(target, 12, 1));
  EXPECT_EQ(target->Rom, expected);
  EXPECT_EQ(BlockOfPage(target, {3, 10, 5, 13}), block);
}

// --- on real images ---

TEST_F(SelectionPasteForm, RealImagesTakeEachOthersBlocksInTheirOwnFormats) {
  const auto gb = test::FixturePath("gb/m3_bgp_change.gb");
  const auto sms = test::FixturePath("sms/03-OpaqueTiles-02-NEWopaque/output.sms");
  if (gb.empty() || sms.empty()) GTEST_SKIP() << "the folder of real images is absent";
  TChildForm* source = OpenPath(QString::fromStdString(gb.string()));
  TChildForm* target = OpenPath(QString::fromStdString(sms.string()));
  ASSERT_TRUE(source && target);
  ASSERT_EQ(source->TileFormat, tfGameBoy);
  ASSERT_EQ(target->TileFormat, tfSMS);
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(source));
  source->MoveTo(0x4000);
  CopyCells(source, {1, 1, 4, 3});
  const std::vector<Tile> block = BlockOfPage(source, {1, 1, 4, 3});
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(target));
  target->MoveTo(0x2000);
  target->Paste1Click();
  EXPECT_TRUE(Scripted().Messages.empty());
  DragBlock(target, Cell(target, 6, 7));
  const std::vector<uint8_t> expected = AfterPaste(target, block, 3, 6, 7);
  const std::vector<uint8_t> before = test::RomBytes(target);
  Click(target, Qt::LeftButton, Cell(target, 0, 0));
  EXPECT_EQ(target->Rom, expected);
  EXPECT_NE(target->Rom, before);
  EXPECT_EQ(BlockOfPage(target, {6, 7, 9, 9}), block);
  EXPECT_EQ(source->Rom, test::ReadFileBytes(gb));  // the source stays as it was
}

}  // namespace
}  // namespace vorbelle
