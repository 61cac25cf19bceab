/*
 * Drives the tile editor window through real mouse and key events and checks the result in four
 * places: the editor's pixel indices, the bytes of the image, the decoded pixels of the view, and
 * the undo stack. A press on a view loads a tile into the editor, a stroke or tool changes the
 * editor's pixels, and a commit writes them to the image and records one undo step. The tests
 * share global forms, so a view has to be opened, then picked from, then given colours before a
 * stroke means anything. Expected bytes are mostly worked out by hand from the two-plane Game Boy
 * layout.
 */
#include "editor/edit_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <utility>

#include "arranger/clip_form.h"
#include "palette/pal_form.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::FormsTest;
using Bytes = std::vector<uint8_t>;

// A Game Boy image: the 0x150 header bytes, then two pages of 16 x 16 tiles.
constexpr int32_t kGbStart = 0x150;
// 16 x 16 tiles of 16 bytes each, so 4096 bytes.
constexpr int32_t kGbPage = 16 * 16 * 16;
constexpr int kCell = 24;  // a tile of a view at zoom 3

// The centre of a view cell, so a click stays clear of the borders between tiles. Cell (2, 1)
// gives (60, 36).
QPoint CellPoint(int c, int r) { return {c * kCell + kCell / 2, r * kCell + kCell / 2}; }
// The centre of tile pixel (x, y) in the editor.
QPoint PixelPoint(int x, int y) { return {x * 16 + 8, y * 16 + 8}; }
// A row of 16 tiles takes 256 bytes and a tile 16, so tile (2, 1) starts at 336 + 256 + 32 = 624.
int32_t GbTileOffset(int c, int r) { return kGbStart + r * 256 + c * 16; }

// Copies the bytes, so the result can be compared after a later edit. There is no range check:
// offset + n must stay within the image.
Bytes BytesAt(const TChildForm* view, int32_t offset, int32_t n) {
  return Bytes(view->RomData + offset, view->RomData + offset + n);
}
// A snapshot of the 64 colour indices, one byte a pixel, row after row. Later strokes do not alter
// a copy already taken.
Bytes EditorPixels() { return Bytes(EditForm->TileBitmap.Bits, EditForm->TileBitmap.Bits + 64); }
// Cuts one tile out of the decoded page. The page bitmap is many tiles wide, so rows of a tile lie
// a whole stride apart, whereas the editor's 8 x 8 bitmap is contiguous; the result has the
// editor's order and the two compare directly.
Bytes CellPixels(const TChildForm* view, int c, int r) {
  const int stride = view->TileBitmap.PixelWidth();
  Bytes out;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) out.push_back(view->TileBitmap.Bits[(r * 8 + y) * stride + c * 8 + x]);
  return out;
}
Bytes ViewPixels(const TChildForm* view) {
  return Bytes(view->TileBitmap.Bits, view->TileBitmap.Bits + view->TileBitmap.ImageSize);
}
// qRgb sets the alpha to opaque, which lets the value be compared with what QImage::pixel returns
// for a drawn pixel.
QRgb ColourOf(const TTileBitmap& bitmap, int index) {
  const RgbQuad& q = bitmap.Info.bmiColors[size_t(index)];
  return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}
// Pixels with one index set at the listed places, the rest 0.
Bytes PixelsWith(std::initializer_list<std::pair<int, int>> places, uint8_t index) {
  Bytes p(64, 0);
  // Row-major like EditorPixels: the place (7, 0) is element 7 and (0, 2) is element 16.
  for (auto [x, y] : places) p[size_t(y * 8 + x)] = index;
  return p;
}

// Helpers meant to be used in order: OpenGb makes a view, Pick binds a tile of it to the editor,
// UseColours sets the stroke colours, Click paints. UseColours insists that the given view is the
// active one, since the colours go to the window being served.
class EditFormTest : public FormsTest {
 protected:
  // Bytes not covered by the given tiles stay 0, so with the usual single page of data the second
  // page decodes as blank. The tiles must fit in the two pages, because the copy does not check
  // the size.
  TChildForm* OpenGb(const std::string& name, Bytes tiles = {}) {
    Bytes image(size_t(kGbStart + 2 * kGbPage), 0);
    std::copy(tiles.begin(), tiles.end(), image.begin() + kGbStart);
    TChildForm* view = Open(name, image);
    // An ASSERT cannot be used in a function that returns a value, so the callers repeat the null
    // check with ASSERT_NE before they use the view.
    EXPECT_NE(view, nullptr);
    return view;
  }
  static void Pick(TChildForm* view, int c, int r, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseClick(view, b, {}, CellPoint(c, r));
  }
  // Picks the colours of the next stroke as the user does: a left and a right
  // click on swatches of the palette window, then over to the editor.
  static void UseColours(TChildForm* view, uint8_t fg, uint8_t bg) {
    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // with whatever colours are set.
    ASSERT_EQ(Workspace->ActiveView(), view);
    ASSERT_TRUE(test::Activate(PalForm));
    test::Scripted().Tick += 10000;  // no double click
    // The position in Shapes is the colour index, which is why the same number is used for the
    // click and for the check below.
    QTest::mouseClick(PalForm->Shapes[fg], Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(PalForm->Shapes[bg], Qt::RightButton, {}, QPoint(3, 3));
    // The editor has to be active again before the stroke, and the colours must survive that
    // change of window; the next two checks prove they did.
    ASSERT_TRUE(test::Activate(EditForm));
    ASSERT_EQ(EditForm->FGIndex(), fg);
    ASSERT_EQ(EditForm->BGIndex(), bg);
  }
  // Press and release on the same pixel: a complete stroke, so with a tile loaded it makes one
  // undo step.
  static void Click(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseClick(EditForm, b, {}, PixelPoint(x, y));
  }
};

// Checks the editor before a view exists, after the first one opens, and after the editor was
// closed. The first block relies on no view having been opened yet.
TEST_F(EditFormTest, WindowAndToolPanel) {
  EXPECT_FALSE(EditForm->isVisible());
  EXPECT_EQ(EditForm->windowTitle(), QStringLiteral("Επεξεργασία πλακιδίων"));
  EXPECT_EQ(EditForm->size(), QSize(208, 128));
  EXPECT_TRUE(EditForm->isWindow());
  EXPECT_EQ(EditForm->parentWidget(), MainForm);
  // The type part of the flags is masked out before comparing, because Qt::Tool is made of several
  // bits and a plain bit test would also match other window types.
  const Qt::WindowFlags flags = EditForm->windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);  // above the main window only
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_EQ(EditForm->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(EditForm->ToolPanel->geometry(), QRect(128, 0, 80, 128));

  struct Button {
    QToolButton* button;
    QRect geometry;
    const char* hint;
  };
  // Neighbouring buttons overlap slightly: the left one covers x 0 to 40 and the right one starts
  // at 40, and the second row starts at 37 while the first reaches 38.
  const Button buttons[] = {
      {EditForm->SpeedButton1, QRect(0, 0, 41, 39), "Αντιμετάθεση"},
      {EditForm->SpeedButton2, QRect(40, 0, 41, 39), "Αναστροφή"},
      {EditForm->SpeedButton3, QRect(0, 37, 41, 39), "Στροφή 90 μοιρών "},
      {EditForm->SpeedButton4, QRect(40, 37, 41, 39), "Αναίρεση"},
      {EditForm->SpeedButton5, QRect(40, 74, 41, 39), "Επανάληψη"},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.hint);
    EXPECT_EQ(b.button->parentWidget(), EditForm->ToolPanel);
    EXPECT_EQ(b.button->geometry(), b.geometry);
    EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
    EXPECT_FALSE(b.button->icon().isNull());
  }
  EXPECT_TRUE(EditForm->SpeedButton1->isEnabled());
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
  EXPECT_FALSE(EditForm->SpeedButton5->isEnabled());
  EXPECT_FALSE(EditForm->HasTile);
  EXPECT_EQ(EditForm->OwnerView, nullptr);

  Bytes tiles(size_t(kGbPage), 0);
  tiles[16] = 0x80;  // tile (1, 0): its top-left pixel has colour 1
  TChildForm* view = OpenGb("a.gb", tiles);
  ASSERT_NE(view, nullptr);
  // Opening a view is enough to show the editor; no tile has been picked at this point.
  EXPECT_TRUE(EditForm->isVisible());
  EXPECT_EQ(EditForm->size(), QSize(208, 128));
  EXPECT_EQ(EditForm->pos(), QPoint(545, 381));
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
  // Closing the editor only hides it; it keeps serving the views.
  EXPECT_TRUE(EditForm->close());
  EXPECT_FALSE(EditForm->isVisible());
  // The pick is made while the editor is hidden, so it shows that loading a tile does not depend
  // on the window being visible.
  Pick(view, 1, 0);
  EXPECT_TRUE(EditForm->Holds(view, GbTileOffset(1, 0)));
  EXPECT_EQ(EditForm->TileBitmap.Bits[0], 1);
}

// Left and middle presses load a tile, a right press does not. The corner cells (0, 0) and (15,
// 15) cover the first and the last tile of a page.
TEST_F(EditFormTest, PressOnAViewLoadsTheTile) {
  struct Case {
    Qt::MouseButton button;
    int c, r;
    bool picks;
  };
  const Case cases[] = {
      {Qt::LeftButton, 2, 1, true},
      {Qt::MiddleButton, 15, 15, true},
      {Qt::LeftButton, 0, 0, true},
      {Qt::RightButton, 4, 4, false},
  };
  // Each case opens its own view and closes it again, so a tile picked in one case cannot satisfy
  // the checks of the next.
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.c << "," << k.r << " button " << int(k.button));
    TChildForm* view = OpenGb("pick.gb", test::RandomBytes(size_t(kGbPage), 11));
    ASSERT_NE(view, nullptr);
    // A colour table of its own, so the copy into the editor shows.
    for (int i = 0; i < 16; ++i)
      view->TileBitmap.Info.bmiColors[size_t(i)] = RgbQuad{uint8_t(i * 9), uint8_t(200 - i), 77, 0};
    // Taken after the view is open, since opening may itself change what the editor holds; only
    // the click lies between this and the comparison.
    const Bytes before = EditorPixels();
    Pick(view, k.c, k.r, k.button);
    if (!k.picks) {
      EXPECT_FALSE(view->CurrentTile.has_value());
      EXPECT_FALSE(EditForm->HasTile);
      EXPECT_EQ(EditorPixels(), before);
    } else {
      const int32_t offset = GbTileOffset(k.c, k.r);
      EXPECT_EQ(view->CurrentTile, std::optional<int32_t>(offset));
      EXPECT_EQ(EditForm->OwnerView, view);
      EXPECT_TRUE(EditForm->Holds(view, offset));
      EXPECT_EQ(EditForm->TileOffset, offset);
      EXPECT_EQ(EditForm->TileFormat, tfGameBoy);
      // 64 pixels at 2 bits are 128 bits, hence 16 bytes.
      EXPECT_EQ(EditForm->BytesPerTile, 16);
      EXPECT_EQ(EditForm->BitsPerPixel, 2);
      EXPECT_EQ(EditorPixels(), CellPixels(view, k.c, k.r));
      // Row 0 of the tile by hand: plane 0 is byte T, plane 1 byte T+1.
      for (int x = 0; x < 8; ++x) {
        // Bit 7 is the leftmost pixel. With T = 0x80 and T+1 = 0x80, x = 0 gives 1 | 2 = 3 and the
        // other pixels give 0.
        const int expected = ((view->RomData[offset] >> (7 - x)) & 1) |
                             (((view->RomData[offset + 1] >> (7 - x)) & 1) << 1);
        EXPECT_EQ(EditForm->TileBitmap.Bits[x], expected) << "x " << x;
      }
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ColourOf(EditForm->TileBitmap, i), ColourOf(view->TileBitmap, i)) << i;
      // The window shows it: each tile pixel a 16 x 16 square.
      const QImage shown = EditForm->grab().toImage();
      // Tests the two opposite corners of each square, so a wrong scale or a shift by one shows.
      // Pixel (3, 5) has to fill x 48 to 63 and y 80 to 95.
      for (auto [x, y] : {std::pair{0, 0}, {7, 0}, {3, 5}, {7, 7}})
        for (auto [dx, dy] : {std::pair{0, 0}, {15, 15}}) {
          const int index = EditForm->TileBitmap.Bits[y * 8 + x];
          EXPECT_EQ(shown.pixel(x * 16 + dx, y * 16 + dy), ColourOf(EditForm->TileBitmap, index))
              << x << "," << y;
        }
    }
    // Picking by itself adds no undo step, so the undo button stays off for both kinds of case.
    EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
    // The view is unmodified, so no answer to a save question is queued here.
    MainForm->Close1Click();
    ProcessEvents();
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
  }
}

// One click on a view in the background has to do two things: make that view active and load the
// tile under the pointer. The undo button must follow the new view's history, not that of the view
// edited before.
TEST_F(EditFormTest, PressOnAnInactiveViewTakesItsTileAndItsUndo) {
  TChildForm* first = OpenGb("first.gb", test::RandomBytes(size_t(kGbPage), 30));
  TChildForm* second = OpenGb("second.gb", test::RandomBytes(size_t(kGbPage), 31));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  QApplication::setActiveWindow(MainForm);
  Pick(second, 1, 1);
  // Gives the second view one undo step, so there is something that a wrongly directed undo would
  // take away.
  EditForm->SpeedButton2->click();
  ASSERT_TRUE(EditForm->SpeedButton4->isEnabled());
  Pick(first, 4, 2);
  EXPECT_EQ(MainForm->ActiveMDIChild(), first);
  EXPECT_EQ(Workspace->ActiveView(), first);
  EXPECT_EQ(EditForm->OwnerView, first);
  EXPECT_TRUE(EditForm->Holds(first, GbTileOffset(4, 2)));
  EXPECT_EQ(EditorPixels(), CellPixels(first, 4, 2));
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());  // the first view has no history
  // Undo now works on the first view's (empty) stack, not on the second's.
  EditForm->SpeedButton4Click();
  EXPECT_EQ(second->Undo.UndoCount, 1);
}

TEST_F(EditFormTest, TileNotWhollyInsideTheImageIsNotPicked) {
  // 100 bytes of 1bpp tiles: tile 11 ends at byte 96, tile 12 would end at 104.
  TChildForm* view = Open("short.bin", test::RandomBytes(100, 5));
  ASSERT_NE(view, nullptr);
  Pick(view, 11, 0);
  // Tile 11 at 8 bytes a tile starts at byte 88. This is the last whole tile, and the refused
  // picks below must leave it in place.
  ASSERT_EQ(view->CurrentTile, std::optional<int32_t>(88));
  const Bytes picked = EditorPixels();
  Pick(view, 12, 0);
  Pick(view, 0, 1);  // row 1 starts at byte 128, past the end
  EXPECT_EQ(view->CurrentTile, std::optional<int32_t>(88));
  EXPECT_TRUE(EditForm->Holds(view, 88));
  EXPECT_EQ(EditorPixels(), picked);
}

// Follows one stroke from press to release. While the button is down only the editor's bitmap
// changes; the release writes the image, records the undo step and makes the view decode again.
TEST_F(EditFormTest, StrokeWithTheMouseCommitsOnceOnRelease) {
  TChildForm* view = OpenGb("stroke.gb");
  ASSERT_NE(view, nullptr);
  Pick(view, 2, 1);
  UseColours(view, 3, 0);
  const int32_t offset = GbTileOffset(2, 1);
  const Bytes zeros(16, 0);

  // The press itself paints (0, 0), before any movement.
  QTest::mousePress(EditForm, Qt::LeftButton, {}, PixelPoint(0, 0));
  QTest::mouseMove(EditForm, PixelPoint(1, 0));
  QTest::mouseMove(EditForm, QPoint(300, 10));  // off the right edge: pixel (7, 0)
  QTest::mouseMove(EditForm, PixelPoint(0, 2));  // a jump: (0, 1) is not joined
  const Bytes painted = PixelsWith({{0, 0}, {1, 0}, {7, 0}, {0, 2}}, 3);
  EXPECT_TRUE(EditForm->Painting);
  EXPECT_EQ(EditorPixels(), painted);
  // Nothing reaches the image during the stroke.
  EXPECT_EQ(BytesAt(view, offset, 16), zeros);
  EXPECT_FALSE(view->Modified);
  EXPECT_EQ(view->Undo.UndoCount, 0);
  EXPECT_EQ(CellPixels(view, 2, 1), Bytes(64, 0));

  QTest::mouseRelease(EditForm, Qt::LeftButton, {}, PixelPoint(0, 2));
  EXPECT_FALSE(EditForm->Painting);
  // Row r of a tile occupies bytes 2r and 2r + 1, and colour 3 sets the bit in both. Pixels 0, 1
  // and 7 are bits 7, 6 and 0, which is 0xC1.
  Bytes expected(16, 0);
  expected[0] = expected[1] = 0xC1;  // row 0: pixels 0, 1 and 7 of colour 3
  expected[4] = expected[5] = 0x80;  // row 2: pixel 0
  EXPECT_EQ(BytesAt(view, offset, 16), expected);
  // The tiles on either side must stay blank: the commit writes exactly 16 bytes.
  EXPECT_EQ(BytesAt(view, offset - 16, 16), zeros);
  EXPECT_EQ(BytesAt(view, offset + 16, 16), zeros);
  EXPECT_TRUE(view->Modified);
  EXPECT_EQ(view->Undo.UndoCount, 1);
  EXPECT_TRUE(EditForm->SpeedButton4->isEnabled());
  EXPECT_EQ(view->Undo.UndoStack[0].Offset, offset);
  EXPECT_EQ(view->Undo.UndoStack[0].Length, 16);
  // The view decoded its page again and repainted the tile.
  EXPECT_EQ(CellPixels(view, 2, 1), painted);
  // At zoom 3 an offset of 2 within the cell is still tile pixel 0, which was painted. An offset
  // of 9 below is row 3, which the stroke did not touch.
  EXPECT_EQ(view->BackBuffer.pixel(2 * kCell + 2, 1 * kCell + 2), ColourOf(view->TileBitmap, 3));
  EXPECT_EQ(view->BackBuffer.pixel(2 * kCell + 2, 1 * kCell + 9), ColourOf(view->TileBitmap, 0));
  const QImage shown = EditForm->grab().toImage();
  // x 120 falls in column 7 (112 to 127) and y 8 in row 0: the clamped pixel. The point (8, 24) is
  // tile pixel (0, 1), which the jump skipped.
  EXPECT_EQ(shown.pixel(120, 8), ColourOf(EditForm->TileBitmap, 3));
  EXPECT_EQ(shown.pixel(8, 24), ColourOf(EditForm->TileBitmap, 0));
}

// Starting from a tile filled with colour 3, painting can only clear bits, so the cleared plane
// tells which colour was used.
TEST_F(EditFormTest, ButtonsPaintForegroundOrBackground) {
  struct Case {
    Qt::MouseButton button;
    uint8_t plane0, plane1;  // row 4 after painting pixel (3, 4) of an all-3 tile
  };
  // Pixel 3 is bit 4, mask 0x10, and 0xFF without it is 0xEF. Colour 1 keeps plane 0 and clears
  // plane 1; colour 2 does the reverse.
  const Case cases[] = {
      {Qt::LeftButton, 0xFF, 0xEF},    // FGIndex 1
      {Qt::RightButton, 0xEF, 0xFF},   // BGIndex 2
      {Qt::MiddleButton, 0xEF, 0xFF},  // BGIndex 2
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.button));
    TChildForm* view = OpenGb("buttons.gb", Bytes(size_t(kGbPage), 0xFF));
    ASSERT_NE(view, nullptr);
    Pick(view, 5, 3);
    UseColours(view, 1, 2);
    Click(3, 4, k.button);
    const int32_t t = GbTileOffset(5, 3);
    Bytes expected(16, 0xFF);
    // Row 4 begins at byte 8, with plane 1 in byte 9.
    expected[8] = k.plane0;
    expected[9] = k.plane1;
    EXPECT_EQ(BytesAt(view, t, 16), expected);
    EXPECT_EQ(view->Undo.UndoCount, 1);
    // The view is modified, so closing it asks whether to save. The answer has to be queued before
    // the close, as the question is put during it.
    test::Scripted().MessageAnswers.push_back(IDNO);
    MainForm->Close1Click();
    ProcessEvents();
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
  }
}

// A drag that leaves the 128 x 128 pixel area keeps painting at the nearest edge pixel, each axis
// being clamped on its own.
TEST_F(EditFormTest, DragOutsideClampsToTheEdgePixel) {
  struct Case {
    QPoint to;
    int x, y;  // the pixel the move paints
  };
  // In (400, 56) x is clamped to 7 while y stays 56 / 16 = 3. The point (127, 127) is the last one
  // inside the area, and x 128 is already the tool panel.
  const Case cases[] = {
      {{-40, 56}, 0, 3}, {{400, 56}, 7, 3},  {{56, -3}, 3, 0},
      {{56, 129}, 3, 7}, {{-5, -5}, 0, 0},   {{128, 300}, 7, 7},
      {{127, 127}, 7, 7}, {{-1, 127}, 0, 7},
  };
  TChildForm* view = OpenGb("clamp.gb");
  ASSERT_NE(view, nullptr);
  Pick(view, 0, 0);
  UseColours(view, 2, 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.to.x() << "," << k.to.y());
    // Blanks the editor's pixels directly, without a commit, so each case sees only its own two
    // pixels and the undo count at the end is one per case.
    std::fill_n(EditForm->TileBitmap.Bits, 64, 0);
    QTest::mousePress(EditForm, Qt::LeftButton, {}, PixelPoint(3, 3));
    QTest::mouseMove(EditForm, k.to);
    QTest::mouseRelease(EditForm, Qt::LeftButton, {}, k.to);
    EXPECT_EQ(EditorPixels(), PixelsWith({{3, 3}, {k.x, k.y}}, 2));
  }
  EXPECT_EQ(view->Undo.UndoCount, int(std::size(cases)));
}

// A release commits without comparing old and new bytes. The count of undo steps therefore follows
// the releases, not the changes.
TEST_F(EditFormTest, EveryReleaseCommitsEvenWithoutChange) {
  TChildForm* view = OpenGb("release.gb");
  ASSERT_NE(view, nullptr);
  Pick(view, 1, 1);
  UseColours(view, 0, 0);
  const int32_t t = GbTileOffset(1, 1);
  // Colour 0 onto colour 0: the bytes stay, the click is still one step.
  Click(4, 4);
  EXPECT_EQ(BytesAt(view, t, 16), Bytes(16, 0));
  EXPECT_EQ(view->Undo.UndoCount, 1);
  EXPECT_TRUE(view->Modified);
  EXPECT_TRUE(EditForm->SpeedButton4->isEnabled());

  // Two buttons in one stroke: each release commits.
  UseColours(view, 1, 2);
  // The right button goes down while the left is still held, and paints (2, 2) with the background
  // colour.
  QTest::mousePress(EditForm, Qt::LeftButton, {}, PixelPoint(1, 1));
  QTest::mousePress(EditForm, Qt::RightButton, {}, PixelPoint(2, 2));
  QTest::mouseRelease(EditForm, Qt::RightButton, {}, PixelPoint(2, 2));
  EXPECT_EQ(view->Undo.UndoCount, 2);
  // This release happens over (2, 2) but does not paint there: the pixel keeps index 2, although
  // the left button's colour is 1. It only commits, giving the third step.
  QTest::mouseRelease(EditForm, Qt::LeftButton, {}, PixelPoint(2, 2));
  EXPECT_EQ(view->Undo.UndoCount, 3);
  Bytes expected = PixelsWith({{1, 1}}, 1);
  expected[2 * 8 + 2] = 2;
  EXPECT_EQ(EditorPixels(), expected);

  // A press on the tool panel beside the buttons is not a stroke.
  QTest::mouseClick(EditForm->ToolPanel, Qt::LeftButton, {}, QPoint(40, 110));
  EXPECT_EQ(view->Undo.UndoCount, 3);
  EXPECT_EQ(EditorPixels(), expected);
}

// Fills the tile with 64 different values and compares row 0 and column 0 after each tool. The two
// together fix the direction: a turn the other way would put 7, 15, 23 and so on into row 0
// instead of 56, 48, 40.
TEST_F(EditFormTest, ToolsMapThePixelsAndCommitOnce) {
  struct Case {
    const char* name;
    std::function<void()> trigger;
    std::array<uint8_t, 8> row0;  // new pixels of row 0, from old[y][x] = 8y + x
    std::array<uint8_t, 8> col0;  // new pixels of column 0
  };
  // Returns an action to run later, so the key and modifiers are captured by value; they would be
  // gone by the time the table is walked. Shift is the default because the rolls need it.
  const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::ShiftModifier) {
    return [k, m] { QTest::keyClick(EditForm, k, m); };
  };
  // Mirror takes old[y][7 - x], flip old[7 - y][x], and rotate old[7 - x][y], a quarter turn
  // clockwise. A roll wraps round: rolling left takes old[y][(x + 1) % 8], so the 0 reappears at
  // the end of row 0.
  const Case cases[] = {
      {"mirror", [] { EditForm->SpeedButton1->click(); },
       {7, 6, 5, 4, 3, 2, 1, 0}, {7, 15, 23, 31, 39, 47, 55, 63}},
      {"flip", [] { EditForm->SpeedButton2->click(); },
       {56, 57, 58, 59, 60, 61, 62, 63}, {56, 48, 40, 32, 24, 16, 8, 0}},
      {"rotate", [] { EditForm->SpeedButton3->click(); },
       {56, 48, 40, 32, 24, 16, 8, 0}, {56, 57, 58, 59, 60, 61, 62, 63}},
      {"roll left", key(Qt::Key_Left), {1, 2, 3, 4, 5, 6, 7, 0}, {1, 9, 17, 25, 33, 41, 49, 57}},
      {"roll right", key(Qt::Key_Right), {7, 0, 1, 2, 3, 4, 5, 6}, {7, 15, 23, 31, 39, 47, 55, 63}},
      {"roll up", key(Qt::Key_Up), {8, 9, 10, 11, 12, 13, 14, 15}, {8, 16, 24, 32, 40, 48, 56, 0}},
      {"roll down", key(Qt::Key_Down), {56, 57, 58, 59, 60, 61, 62, 63},
       {56, 0, 8, 16, 24, 32, 40, 48}},
      {"roll left, Ctrl held too", key(Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier),
       {1, 2, 3, 4, 5, 6, 7, 0}, {1, 9, 17, 25, 33, 41, 49, 57}},
  };
  TChildForm* view = OpenGb("tools.gb");
  ASSERT_NE(view, nullptr);
  Pick(view, 3, 2);
  int commits = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Indices up to 63 do not fit a 2-bit tile, but the commit leaves the editor's own values
    // alone, so they can still be compared in full afterwards.
    for (int i = 0; i < 64; ++i) EditForm->TileBitmap.Bits[i] = uint8_t(i);
    k.trigger();
    ++commits;
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(EditForm->TileBitmap.Bits[i], k.row0[size_t(i)]) << "row 0, x " << i;
      EXPECT_EQ(EditForm->TileBitmap.Bits[i * 8], k.col0[size_t(i)]) << "column 0, y " << i;
    }
    EXPECT_EQ(view->Undo.UndoCount, commits);
    // The image holds the low two bits of each index.
    const Bytes pixels = EditorPixels();
    // Only plane 0 of row 0 is rebuilt here, from bit 0 of each index. After the mirror the row is
    // 7, 6, 5 down to 0, whose low bits give 0xAA.
    EXPECT_EQ(view->RomData[GbTileOffset(3, 2)],
              uint8_t(((pixels[0] & 1) << 7) | ((pixels[1] & 1) << 6) | ((pixels[2] & 1) << 5) |
                      ((pixels[3] & 1) << 4) | ((pixels[4] & 1) << 3) | ((pixels[5] & 1) << 2) |
                      ((pixels[6] & 1) << 1) | (pixels[7] & 1)));
  }
  EXPECT_TRUE(view->Modified);
}

// Shift is what turns an arrow key into a roll. Ctrl or Alt in its place does nothing, and Shift
// with some other key does nothing either.
TEST_F(EditFormTest, ArrowsWithoutShiftAndOtherKeysDoNothing) {
  TChildForm* view = OpenGb("keys.gb", test::RandomBytes(size_t(kGbPage), 3));
  ASSERT_NE(view, nullptr);
  Pick(view, 3, 2);
  const Bytes pixels = EditorPixels();
  const Bytes bytes = BytesAt(view, GbTileOffset(3, 2), 16);
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_Left, Qt::NoModifier}, {Qt::Key_Right, Qt::ControlModifier},
      {Qt::Key_Up, Qt::AltModifier},  {Qt::Key_Down, Qt::NoModifier},
      {Qt::Key_A, Qt::ShiftModifier}, {Qt::Key_Home, Qt::ShiftModifier},
  };
  for (auto [k, m] : keys) QTest::keyClick(EditForm, k, m);
  EXPECT_EQ(view->Undo.UndoCount, 0);
  EXPECT_EQ(EditorPixels(), pixels);
  EXPECT_EQ(BytesAt(view, GbTileOffset(3, 2), 16), bytes);
  EXPECT_FALSE(view->Modified);
}

// Each tool is repeated until it has gone full circle: four quarter turns, two mirrors or flips,
// eight rolls in a tile 8 pixels wide and high.
TEST_F(EditFormTest, FourRotationsAndEightRollsGiveTheTileBack) {
  struct Case {
    const char* name;
    std::function<void()> step;
    int steps;
  };
  const auto roll = [](Qt::Key k) { return [k] { QTest::keyClick(EditForm, k, Qt::ShiftModifier); }; };
  const Case cases[] = {
      {"rotate", [] { EditForm->SpeedButton3->click(); }, 4},
      {"mirror", [] { EditForm->SpeedButton1->click(); }, 2},
      {"flip", [] { EditForm->SpeedButton2->click(); }, 2},
      {"left", roll(Qt::Key_Left), 8},
      {"right", roll(Qt::Key_Right), 8},
      {"up", roll(Qt::Key_Up), 8},
      {"down", roll(Qt::Key_Down), 8},
  };
  TChildForm* view = OpenGb("cycle.gb", test::RandomBytes(size_t(kGbPage), 21));
  ASSERT_NE(view, nullptr);
  Pick(view, 6, 6);
  const int32_t t = GbTileOffset(6, 6);
  const Bytes original = BytesAt(view, t, 16);
  const Bytes pixels = EditorPixels();
  // Runs on across the cases, since the view stays open. The total is 4 + 2 + 2 + 4 * 8 = 40
  // steps, which stays below the undo depth of 64, so the count never levels off.
  int commits = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (int i = 1; i <= k.steps; ++i) {
      k.step();
      EXPECT_EQ(view->Undo.UndoCount, ++commits);
      // The steps before the last must differ from the start, otherwise a tool that does nothing
      // would pass. This needs a tile without symmetry, which the random bytes provide.
      if (i < k.steps) {
        EXPECT_NE(BytesAt(view, t, 16), original) << "step " << i;
      }
    }
    EXPECT_EQ(BytesAt(view, t, 16), original);
    EXPECT_EQ(EditorPixels(), pixels);
    EXPECT_EQ(CellPixels(view, 6, 6), pixels);
  }
}

// Undo never clears Modified; after a save the undone bytes differ from the
// file again, so the view is modified and closing it asks.
TEST_F(EditFormTest, UndoRestoresBytesAndKeepsTheViewModified) {
  for (const bool saveBetween : {false, true}) {
    SCOPED_TRACE(saveBetween ? "saved before the undo" : "not saved");
    TChildForm* view = OpenGb("undo.gb", test::RandomBytes(size_t(kGbPage), 8));
    ASSERT_NE(view, nullptr);
    Pick(view, 4, 7);
    const int32_t t = GbTileOffset(4, 7);
    const Bytes original = BytesAt(view, t, 16);
    const Bytes pixels = EditorPixels();
    EditForm->SpeedButton3->click();
    ASSERT_NE(BytesAt(view, t, 16), original);
    // Saving clears Modified, so in this pass the flag found set after the undo can only come from
    // the undo itself.
    if (saveBetween) {
      MainForm->Save1Click();
      ASSERT_FALSE(view->Modified);
    }
    EXPECT_TRUE(EditForm->SpeedButton4->isEnabled());
    QTest::mouseClick(EditForm->SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(BytesAt(view, t, 16), original);
    EXPECT_EQ(EditorPixels(), pixels);
    EXPECT_EQ(CellPixels(view, 4, 7), pixels);
    EXPECT_TRUE(view->Modified);
    EXPECT_EQ(view->Undo.UndoCount, 0);
    EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
    // An empty stack: undo does nothing more.
    EditForm->SpeedButton4Click();
    EXPECT_EQ(BytesAt(view, t, 16), original);
    EXPECT_TRUE(view->Modified);
    // The undo left the view modified, so the close asks once more and needs an answer.
    test::Scripted().MessageAnswers.push_back(IDNO);
    MainForm->Close1Click();
    ProcessEvents();
    EXPECT_EQ(test::Scripted().Messages.size(), 1u);  // the save question
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
    // Empties the recorded messages; without this the second pass would count the question of the
    // first one too.
    test::Scripted().Reset();
  }
}

// The undo stack holds 64 steps. The first commit is made different in kind from the rest, so the
// bytes left after undoing everything show which step was dropped.
TEST_F(EditFormTest, SixtyFifthCommitDropsTheOldest) {
  TChildForm* view = OpenGb("deep.gb", test::RandomBytes(size_t(kGbPage), 4));
  ASSERT_NE(view, nullptr);
  Pick(view, 0, 3);
  const int32_t t = GbTileOffset(0, 3);
  const Bytes original = BytesAt(view, t, 16);
  EditForm->SpeedButton1->click();  // commit 1: mirrored
  const Bytes mirrored = BytesAt(view, t, 16);
  ASSERT_NE(mirrored, original);
  UseColours(view, 3, 0);
  // i % 8 and i / 8 visit each of the 64 pixels once, one commit each, and end with colour 3
  // everywhere: 16 bytes of 0xFF.
  for (int i = 0; i < 64; ++i) Click(i % 8, i / 8);  // commits 2..65
  EXPECT_EQ(BytesAt(view, t, 16), Bytes(16, 0xFF));
  EXPECT_EQ(view->Undo.UndoCount, 64);
  // The button must stay enabled for exactly 64 undos and go off after the last.
  for (int i = 0; i < 64; ++i) {
    ASSERT_TRUE(EditForm->SpeedButton4->isEnabled()) << i;
    EditForm->SpeedButton4->click();
  }
  EXPECT_EQ(view->Undo.UndoCount, 0);
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
  // Back to the state after the first commit, which itself is gone.
  EXPECT_EQ(BytesAt(view, t, 16), mirrored);
  EditForm->SpeedButton4Click();
  EXPECT_EQ(BytesAt(view, t, 16), mirrored);
  EXPECT_TRUE(view->Modified);
}

// An undo step carries its own offset, so it may concern a tile other than the one being edited.
// The image and the view are restored there, but the editor must keep the tile it holds.
TEST_F(EditFormTest, UndoOfAnotherTileLeavesTheEditorsPixels) {
  TChildForm* view = OpenGb("other.gb", test::RandomBytes(size_t(kGbPage), 9));
  ASSERT_NE(view, nullptr);
  Pick(view, 0, 0);
  const Bytes originalA = BytesAt(view, GbTileOffset(0, 0), 16);
  const Bytes pixelsA = EditorPixels();
  EditForm->SpeedButton2->click();
  ASSERT_NE(BytesAt(view, GbTileOffset(0, 0), 16), originalA);
  Pick(view, 1, 0);
  EXPECT_TRUE(EditForm->SpeedButton4->isEnabled());  // a pick keeps the button
  const Bytes pixelsB = EditorPixels();
  const Bytes bytesB = BytesAt(view, GbTileOffset(1, 0), 16);
  // The only step on the stack belongs to tile (0, 0), while the editor holds (1, 0).
  EditForm->SpeedButton4->click();
  EXPECT_EQ(BytesAt(view, GbTileOffset(0, 0), 16), originalA);
  EXPECT_EQ(CellPixels(view, 0, 0), pixelsA);  // the view shows the restored tile
  EXPECT_EQ(EditorPixels(), pixelsB);
  EXPECT_TRUE(EditForm->Holds(view, GbTileOffset(1, 0)));
  EXPECT_EQ(BytesAt(view, GbTileOffset(1, 0), 16), bytesB);
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
}

// The editor keeps its tile when the view is moved to another page. Commits and undos still reach
// the image, while the decoded page, which does not contain the tile, stays the same.
TEST_F(EditFormTest, EditOfATileOffThePageWritesWithoutRepaint) {
  TChildForm* view = OpenGb("away.gb");
  ASSERT_NE(view, nullptr);
  Pick(view, 2, 2);
  const int32_t t = GbTileOffset(2, 2);
  // Moves one page on. The second page is blank, so a stray repaint of the edited tile would show
  // in the comparison.
  view->MoveTo(int64_t(view->Offset) + view->BytesPerPage);
  ASSERT_FALSE(view->OnPage(t));
  const Bytes page = ViewPixels(view);
  UseColours(view, 3, 0);
  Click(0, 0);
  Bytes expected(16, 0);
  expected[0] = expected[1] = 0x80;
  EXPECT_EQ(BytesAt(view, t, 16), expected);
  EXPECT_TRUE(view->Modified);
  EXPECT_EQ(ViewPixels(view), page);
  EditForm->SpeedButton4->click();
  EXPECT_EQ(BytesAt(view, t, 16), Bytes(16, 0));
  EXPECT_EQ(ViewPixels(view), page);
  // The editor still holds the undone tile, so its pixels are reloaded although the view's page is
  // not concerned.
  EXPECT_EQ(EditorPixels(), Bytes(64, 0));
}

// A newly opened view becomes the editor's owner without giving it a tile. Strokes, tools, rolls
// and a direct commit must then leave both images alone, including the one the editor served
// before.
TEST_F(EditFormTest, WithoutATileNothingChanges) {
  TChildForm* picked = OpenGb("picked.gb", test::RandomBytes(size_t(kGbPage), 1));
  ASSERT_NE(picked, nullptr);
  Pick(picked, 1, 1);
  EditForm->SpeedButton1->click();  // one step on the first view
  ASSERT_NE(EditorPixels(), Bytes(64, 0));
  // Copied after the mirror, so the comparison below is with the edited image and not the one
  // first opened.
  const Bytes firstImage(picked->Rom.begin(), picked->Rom.end());

  TChildForm* fresh = OpenGb("fresh.gb", test::RandomBytes(size_t(kGbPage), 2));
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(EditForm->HasTile);
  EXPECT_EQ(EditForm->OwnerView, fresh);
  EXPECT_EQ(EditorPixels(), Bytes(64, 0));
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
  const QImage shown = EditForm->grab().toImage();
  // A step of 5 is smaller than a 16-pixel square, so each of the 64 squares is sampled.
  for (int y = 0; y < 128; y += 5)
    for (int x = 0; x < 128; x += 5)
      ASSERT_EQ(shown.pixel(x, y), ColourOf(EditForm->TileBitmap, 0)) << x << "," << y;

  const Bytes freshImage(fresh->Rom.begin(), fresh->Rom.end());
  // Neither colour is 0, so a stroke that got through would be visible on the blank editor.
  UseColours(fresh, 3, 2);
  QTest::mousePress(EditForm, Qt::LeftButton, {}, PixelPoint(2, 2));
  QTest::mouseMove(EditForm, PixelPoint(5, 5));
  QTest::mouseRelease(EditForm, Qt::LeftButton, {}, PixelPoint(5, 5));
  Click(1, 1, Qt::RightButton);
  Click(1, 1, Qt::MiddleButton);
  EditForm->SpeedButton1->click();
  EditForm->SpeedButton2->click();
  EditForm->SpeedButton3->click();
  for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
    QTest::keyClick(EditForm, k, Qt::ShiftModifier);
  // Called directly as well, to show that the commit itself checks for a tile and does not rely on
  // the mouse and key handling to do so.
  EditForm->CommitTile();
  EXPECT_FALSE(EditForm->Painting);
  EXPECT_EQ(EditorPixels(), Bytes(64, 0));
  EXPECT_EQ(fresh->Rom, freshImage);
  EXPECT_EQ(picked->Rom, firstImage);
  EXPECT_EQ(fresh->Undo.UndoCount, 0);
  EXPECT_FALSE(fresh->Modified);
  EXPECT_EQ(picked->Undo.UndoCount, 1);

  // Back on the first view the editor takes its tile again, decoded from the bytes.
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(picked));
  ASSERT_EQ(Workspace->ActiveView(), picked);
  EXPECT_EQ(EditForm->OwnerView, picked);
  EXPECT_TRUE(EditForm->Holds(picked, GbTileOffset(1, 1)));
  EXPECT_EQ(EditorPixels(), CellPixels(picked, 1, 1));
  EXPECT_TRUE(EditForm->SpeedButton4->isEnabled());
}

// Separates two things the editor keeps: the tile it holds and the view it serves. Undo needs only
// the view, painting needs the tile.
TEST_F(EditFormTest, UnboundEditorStillUndoesOnItsView) {
  TChildForm* view = OpenGb("unbound.gb", test::RandomBytes(size_t(kGbPage), 40));
  ASSERT_NE(view, nullptr);
  Pick(view, 2, 3);
  const Bytes original = BytesAt(view, GbTileOffset(2, 3), 16);
  const Bytes pixels = EditorPixels();
  EditForm->SpeedButton1->click();
  ASSERT_NE(CellPixels(view, 2, 3), pixels);
  // Drops the tile but keeps the view as owner, so the undo button remains enabled for its one
  // step.
  EditForm->ClearTile(view);
  EXPECT_FALSE(EditForm->HasTile);
  EXPECT_EQ(EditorPixels(), Bytes(64, 0));
  EXPECT_TRUE(EditForm->SpeedButton4->isEnabled());
  // Without a tile this click is ignored, so the count stays at the one step made by the mirror.
  Click(0, 0);
  EXPECT_EQ(view->Undo.UndoCount, 1);
  EditForm->SpeedButton4->click();
  EXPECT_EQ(BytesAt(view, GbTileOffset(2, 3), 16), original);
  EXPECT_EQ(CellPixels(view, 2, 3), pixels);
  EXPECT_EQ(EditorPixels(), Bytes(64, 0));  // not the editor's tile: its pixels stay
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
  // With null there is no owner left, and so no undo stack the button could refer to.
  EditForm->ClearTile(nullptr);
  EXPECT_EQ(EditForm->OwnerView, nullptr);
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
}

// The editor has no colours of its own: FGIndex() and BGIndex() return those of the window the
// workspace has active, be it a view or the clip window.
TEST_F(EditFormTest, StrokesPaintWithTheColoursOfTheServedWindow) {
  TChildForm* view = OpenGb("colours.gb");
  ASSERT_NE(view, nullptr);
  view->FGIndex = 3;
  view->BGIndex = 2;
  EXPECT_EQ(EditForm->FGIndex(), 3);
  EXPECT_EQ(EditForm->BGIndex(), 2);

  // With the clip window active its colours count, and the view's 3 and 2 are left out of account.
  // The view is made active again before the strokes below.
  Workspace->SetActiveView(ClipForm);
  ClipForm->FGIndex = 7;
  ClipForm->BGIndex = 2;
  EXPECT_EQ(EditForm->FGIndex(), 7);
  EXPECT_EQ(EditForm->BGIndex(), 2);
  Workspace->SetActiveView(view);

  // A colour picked in the palette window is the one the next stroke paints,
  // whatever the window system activates in between.
  QTest::mouseClick(view, Qt::LeftButton, {}, CellPoint(1, 1));
  ASSERT_TRUE(test::Activate(PalForm));
  // Calls the swatch handler directly instead of clicking, once for the left colour and once for
  // the right one.
  PalForm->Shape1MouseDown(PalForm->Shapes[1], Qt::LeftButton, 0, 1, 1);
  PalForm->Shape1MouseDown(PalForm->Shapes[0], Qt::RightButton, 0, 1, 1);
  ASSERT_TRUE(test::Activate(EditForm));
  QTest::mousePress(EditForm, Qt::LeftButton, {}, PixelPoint(0, 0));
  QTest::mouseRelease(EditForm, Qt::LeftButton, {}, PixelPoint(0, 0));
  QTest::mousePress(EditForm, Qt::RightButton, {}, PixelPoint(1, 0));
  QTest::mouseRelease(EditForm, Qt::RightButton, {}, PixelPoint(1, 0));
  EXPECT_EQ(EditorPixels()[0], 1);
  EXPECT_EQ(EditorPixels()[1], 0);
}

// A whole session in one test: two strokes and a rotation, two undos, a save, a close, and a
// second look at the file. It shows that what was undone does not reach the disk.
TEST_F(EditFormTest, UserPaintsRotatesUndoesSavesAndReopens) {
  TChildForm* view = OpenGb("session.gb");
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(view, Qt::LeftButton, {}, CellPoint(3, 2));
  UseColours(view, 1, 2);
  QTest::mousePress(EditForm, Qt::LeftButton, {}, PixelPoint(0, 0));
  QTest::mouseMove(EditForm, PixelPoint(1, 0));
  QTest::mouseRelease(EditForm, Qt::LeftButton, {}, PixelPoint(1, 0));
  QTest::mousePress(EditForm, Qt::RightButton, {}, PixelPoint(0, 1));
  QTest::mouseMove(EditForm, PixelPoint(0, 2));
  QTest::mouseRelease(EditForm, Qt::RightButton, {}, PixelPoint(0, 2));
  QTest::mouseClick(EditForm->SpeedButton3, Qt::LeftButton);
  // One step for each stroke, however many pixels it crosses, and one for the rotation.
  EXPECT_EQ(view->Undo.UndoCount, 3);
  // Steps come off newest first: the rotation, then the right-button stroke. Only the first stroke
  // is left.
  QTest::mouseClick(EditForm->SpeedButton4, Qt::LeftButton);
  QTest::mouseClick(EditForm->SpeedButton4, Qt::LeftButton);
  EXPECT_EQ(view->Undo.UndoCount, 1);
  EXPECT_EQ(EditorPixels(), PixelsWith({{0, 0}, {1, 0}}, 1));
  QTest::mouseClick(MainForm->SaveSpdBtn, Qt::LeftButton);
  EXPECT_FALSE(view->Modified);
  MainForm->Close1Click();
  ProcessEvents();
  // The save cleared Modified, so the close had nothing to ask.
  EXPECT_TRUE(test::Scripted().Messages.empty());
  ASSERT_EQ(MainForm->MDIChildCount(), 0);

  TChildForm* again = OpenPath(PathOf("session.gb"));
  ASSERT_NE(again, nullptr);
  Bytes expected(16, 0);
  expected[0] = 0xC0;  // pixels 0 and 1 of row 0 in colour 1: plane 0 only
  EXPECT_EQ(BytesAt(again, GbTileOffset(3, 2), 16), expected);
  Bytes tiles(size_t(2 * kGbPage), 0);
  // The buffer begins after the header, so the header size is taken off again: tile (3, 2) lies at
  // 2 * 256 + 3 * 16 = 560. Comparing both pages shows that no other tile changed.
  tiles[size_t(GbTileOffset(3, 2) - kGbStart)] = 0xC0;
  EXPECT_EQ(BytesAt(again, kGbStart, 2 * kGbPage), tiles);
  // Picks the tile in the reopened view, so the pixels checked next are decoded from the saved
  // bytes.
  QTest::mouseClick(again, Qt::LeftButton, {}, CellPoint(3, 2));
  EXPECT_EQ(EditorPixels(), PixelsWith({{0, 0}, {1, 0}}, 1));
}

}  // namespace
}  // namespace vorbelle
