// Moving a ROM view through its image: scroll bar, keys and the offset text.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "codec/decode.h"
#include "codec/tile_bitmap.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "view/goto_form.h"
#include "view/paste_block_widget.h"

namespace vorbelle {
namespace {

using test::FormsTest;

constexpr uint8_t kStale = 0xEE;  // no decoder writes this index

// Counts one byte per pixel from the bitmap's present size, so a check made after a resize covers
// the new page, not the one that was marked.
size_t PageBytes(const TChildForm* view) {
  return size_t(view->TileBitmap.PixelWidth()) * size_t(view->TileBitmap.PixelHeight());
}

// Marks the decoded page and shows a selection, so that a redraw can be seen.
void MarkPage(TChildForm* view) {
  std::fill_n(view->TileBitmap.Bits, PageBytes(view), kStale);
  // Tests expect a redraw to clear this flag, which makes it a second sign beside the overwritten
  // pixels.
  view->SelShown = true;
}

// A single pixel still holding the mark fails this, so a page that was only partly redrawn does
// not count.
bool Redrawn(const TChildForm* view) {
  return std::none_of(view->TileBitmap.Bits, view->TileBitmap.Bits + PageBytes(view),
                      [](uint8_t b) { return b == kStale; });
}

// Not the opposite of Redrawn: a partly redrawn page fails both. It also needs the selection to be
// showing still, so it proves that nothing was repainted at all.
bool Untouched(const TChildForm* view) {
  return std::all_of(view->TileBitmap.Bits, view->TileBitmap.Bits + PageBytes(view),
                     [](uint8_t b) { return b == kStale; }) &&
         view->SelShown;
}

// The page that the image's bytes at Offset decode to in the view's format.
std::vector<uint8_t> ExpectedPage(const TChildForm* view) {
  // A separate bitmap is decoded from the image bytes, so the view's own pixels are compared with
  // a result that does not depend on its redraw path.
  TTileBitmap page;
  page.TileWidth = 8;
  page.TileHeight = 8;
  page.ColCount = view->Cols;
  page.RowCount = view->Rows;
  CreateTileDib(page);
  SetDecodeFormat(page, view->TileFormat);
  page.DecodeCols = view->Cols;
  page.DecodeRows = view->Rows;
  // The buffer starts as zeros, so where the image ends before the page does, the rest of the page
  // is expected to look like decoded zero bytes.
  std::vector<uint8_t> bytes(size_t(view->BytesPerPage), 0);
  // For an empty image this is 0 and the copy is skipped, which leaves a whole page of zeros.
  const int64_t available = std::min<int64_t>(view->BytesPerPage, view->RomSize - view->Offset);
  if (available > 0) std::memcpy(bytes.data(), view->RomData + view->Offset, size_t(available));
  DecodeTiles(bytes.data(), page);
  return {page.Bits, page.Bits + PageBytes(view)};
}

// Compares the pixels with whatever Offset now holds, so it says nothing about whether that offset
// is the right one; tests check Offset separately.
bool ShowsItsOffset(const TChildForm* view) {
  const std::vector<uint8_t> expected = ExpectedPage(view);
  return std::equal(expected.begin(), expected.end(), view->TileBitmap.Bits);
}

// A panel of the main window's status bar.
std::string Panel(int i) { return MainForm->StatusPanel(i).toStdString(); }

// Panel 1 as the status line writes it.
std::string OffsetPanel(int32_t offset, int32_t romSize) {
  // The percentage is rounded down and multiplied in 64 bits, because offset times 100 can exceed
  // 32 bits. For 0x3000 in a 64 KiB image, 1228800 / 65536 gives 18. An empty image gives 0
  // instead of dividing by zero.
  return QStringLiteral("Offset: %1 (%2%)")
      .arg(QString::number(uint32_t(offset), 16).toUpper().rightJustified(8, QLatin1Char('0')))
      .arg(romSize ? int64_t(offset) * 100 / romSize : 0)
      .toStdString();
}

// Adds to the shared form fixture the steps these tests repeat: opening a standard image, closing
// a view and giving it real keyboard focus.
class NavigationForm : public FormsTest {
 protected:
  // A 64 KiB SMS image: 32 bytes a tile, rows of 512, pages of 8192, range 0..57344.
  TChildForm* OpenSms(const std::string& name = "keys.sms") {
    // Opening can fail and return null, so the checks below are guarded and each caller asserts
    // the result before using it. The seed is fixed, which keeps the image the same from run to
    // run.
    TChildForm* view = Open(name, test::RandomBytes(0x10000, 7));
    if (view) {
      EXPECT_EQ(view->TileFormat, tfSMS);
      EXPECT_EQ(view->BytesPerRow, 512);
      EXPECT_EQ(view->Range().Max, 57344);
    }
    return view;
  }

  // Pending events are processed after the request, so that work left by the close runs before the
  // next case opens its view.
  void Close(TChildForm* view) {
    view->RequestClose();
    ProcessEvents();
  }

  // Gives the view the keyboard focus, as a click on it would.
  static bool Focus(TChildForm* view) {
    // Returns false when the window system never activates the main window; callers that start
    // with it then skip, since key events would not be a fair test there.
    MainForm->activateWindow();
    if (!QTest::qWaitForWindowActive(MainForm, 1000)) return false;
    // The offscreen platform can leave a closed dialog as the active window.
    if (QApplication::activeWindow() != MainForm) QApplication::setActiveWindow(MainForm);
    view->setFocus();
    return QApplication::focusWidget() == view;
  }
};

// --- the scroll bar ---

TEST_F(NavigationForm, ScrollHandlerReplacesTheProposedPosition) {
  // Genesis: minimum 512, rows of 512, pages of 8192; the image ends mid-row,
  // so the maximum 57635 is no whole row. Game Boy: minimum 0x150, rows of 256.
  struct Case {
    // The handler takes the proposed position by reference and overwrites it. Steps and pages
    // start from the view's offset and ignore the proposal: 10000 - 8192 gives 1808 though 0 was
    // proposed. A move rounds the proposal down to a row first and clamps afterwards: 90000
    // becomes 89600, then the maximum 57635. Clamping first would have ended at 57344.
    const char* file;
    int code;
    int32_t start, proposed, expected;
  };
  const Case cases[] = {
      {"s.smd", QAbstractSlider::SliderSingleStepSub, 1536, 0, 1024},
      {"s.smd", QAbstractSlider::SliderSingleStepSub, 700, 0, 512},
      {"s.smd", QAbstractSlider::SliderSingleStepAdd, 1024, 0, 1536},
      {"s.smd", QAbstractSlider::SliderSingleStepAdd, 57600, 0, 57635},
      {"s.smd", QAbstractSlider::SliderPageStepSub, 10000, 0, 1808},
      {"s.smd", QAbstractSlider::SliderPageStepSub, 5000, 0, 512},
      {"s.smd", QAbstractSlider::SliderPageStepAdd, 1024, 0, 9216},
      {"s.smd", QAbstractSlider::SliderPageStepAdd, 50000, 0, 57635},
      {"s.smd", QAbstractSlider::SliderMove, 5000, 1300, 1024},
      {"s.smd", QAbstractSlider::SliderMove, 5000, 1024, 1024},
      {"s.smd", QAbstractSlider::SliderMove, 5000, 600, 512},
      {"s.smd", QAbstractSlider::SliderMove, 5000, 57635, 57344},
      {"s.smd", QAbstractSlider::SliderMove, 5000, 90000, 57635},
      {"s.smd", QAbstractSlider::SliderToMinimum, 5000, 9999, 512},
      {"s.smd", QAbstractSlider::SliderToMaximum, 5000, 0, 57635},
      {"s.smd", QAbstractSlider::SliderNoAction, 5000, 9999, 5000},
      // Rows are counted from byte 0, not from the minimum (that would give 1104).
      {"s.gb", QAbstractSlider::SliderMove, 4096, 1300, 1280},
      {"s.gb", QAbstractSlider::SliderMove, 4096, 400, 0x150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " code " << c.code << " from " << c.start
                                    << " proposed " << c.proposed);
    // The extra 0x123 bytes make the size 65827, and 65827 - 8192 gives the Genesis maximum of
    // 57635, which lies between two rows.
    TChildForm* view = Open(c.file, test::RandomBytes(0x10000 + 0x123, 8));
    ASSERT_NE(view, nullptr);
    view->MoveTo(c.start);
    // Starts such as 700 are not on a row boundary, so this also confirms that MoveTo keeps an
    // offset inside the range as it is, without snapping.
    ASSERT_EQ(view->Offset, c.start);
    int position = c.proposed;
    view->ScrollBarScroll(c.code, position);
    EXPECT_EQ(position, c.expected);
    EXPECT_EQ(view->Offset, c.expected);
    Close(view);
  }
}

TEST_F(NavigationForm, RealScrollBarActionsMoveClampAndRedrawOnlyOnChange) {
  // These rows go through the scroll bar itself instead of calling the handler, and they add
  // starts already at a limit, where start and expected are equal.
  struct Case {
    QAbstractSlider::SliderAction action;
    int32_t start, expected;
  };
  const Case cases[] = {
      {QAbstractSlider::SliderSingleStepSub, 1536, 1024},
      {QAbstractSlider::SliderSingleStepSub, 700, 512},
      {QAbstractSlider::SliderSingleStepSub, 512, 512},
      {QAbstractSlider::SliderSingleStepAdd, 1024, 1536},
      {QAbstractSlider::SliderSingleStepAdd, 57600, 57635},
      {QAbstractSlider::SliderSingleStepAdd, 57635, 57635},
      {QAbstractSlider::SliderPageStepSub, 10000, 1808},
      {QAbstractSlider::SliderPageStepSub, 5000, 512},
      {QAbstractSlider::SliderPageStepSub, 512, 512},
      {QAbstractSlider::SliderPageStepAdd, 1024, 9216},
      {QAbstractSlider::SliderPageStepAdd, 50000, 57635},
      {QAbstractSlider::SliderPageStepAdd, 57635, 57635},
      {QAbstractSlider::SliderToMinimum, 5000, 512},
      {QAbstractSlider::SliderToMinimum, 512, 512},
      {QAbstractSlider::SliderToMaximum, 5000, 57635},
      {QAbstractSlider::SliderToMaximum, 57635, 57635},
      {QAbstractSlider::SliderNoAction, 5000, 5000},
  };
  TChildForm* view = Open("bar.smd", test::RandomBytes(0x10000 + 0x123, 9));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Range().Min, 512);
  ASSERT_EQ(view->Range().Max, 57635);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "action " << c.action << " from " << c.start);
    // MoveTo must come before MarkPage, because moving redraws the page and would wipe the marks.
    view->MoveTo(c.start);
    MarkPage(view);
    // Qt adjusts the slider position, emits actionTriggered and only then copies the position into
    // the value. The view's correction has to land in between, which is why position and value are
    // both checked below.
    view->ScrollBar->triggerAction(c.action);
    EXPECT_EQ(view->Offset, c.expected);
    EXPECT_EQ(view->ScrollBar->value(), c.expected);
    EXPECT_EQ(view->ScrollBar->sliderPosition(), c.expected);
    EXPECT_EQ(Panel(1), OffsetPanel(c.expected, view->RomSize));
    // An action that ends where it began must not decode the page again or drop the selection.
    if (c.expected != c.start) {
      EXPECT_TRUE(Redrawn(view));
      EXPECT_TRUE(ShowsItsOffset(view));
      EXPECT_FALSE(view->SelShown);
    } else {
      EXPECT_TRUE(Untouched(view));
    }
  }
}

TEST_F(NavigationForm, DraggedThumbSnapsToWholeRowsFromByteZero) {
  struct Case {
    const char* file;
    int dragTo, expected;
  };
  const Case cases[] = {
      {"drag.smd", 1300, 1024},  // rows of 512
      {"drag.smd", 600, 512},
      {"drag.smd", 100000, 57344},  // the scroll bar bounds it to 57635 first
      {"drag.gb", 1300, 1280},      // rows of 256 from byte 0, minimum 0x150
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " to " << c.dragTo);
    TChildForm* view = Open(c.file, test::RandomBytes(0x10000 + 0x123, 10));
    ASSERT_NE(view, nullptr);
    view->MoveTo(8192);
    MarkPage(view);
    // Holding the slider down puts the bar in the state of a mouse drag, in which a change of
    // position also emits sliderMoved.
    view->ScrollBar->setSliderDown(true);
    // Qt bounds the position before the view sees it, so 100000 arrives as 57635 and is rounded
    // down to 57344. The handler called directly with 90000 ends at 57635 instead, because there
    // the clamp comes last.
    view->ScrollBar->setSliderPosition(c.dragTo);  // what a mouse drag does
    EXPECT_EQ(view->Offset, c.expected);
    EXPECT_EQ(view->ScrollBar->value(), c.expected);
    EXPECT_EQ(view->ScrollBar->sliderPosition(), c.expected);
    EXPECT_TRUE(ShowsItsOffset(view));
    EXPECT_FALSE(view->SelShown);
    view->ScrollBar->setSliderDown(false);  // thumb released: no further move
    EXPECT_EQ(view->Offset, c.expected);
    EXPECT_EQ(Panel(1), OffsetPanel(c.expected, view->RomSize));
    Close(view);
  }
}

TEST_F(NavigationForm, AnyChangeOfTheScrollBarPositionRedraws) {
  TChildForm* view = OpenSms();
  ASSERT_NE(view, nullptr);
  MarkPage(view);
  // Setting the value directly is not a drag, so the offset is taken as given: 3000 stays 3000
  // although rows are 512 bytes. The panel shows 300000 / 65536, rounded down to 4.
  view->ScrollBar->setValue(3000);
  EXPECT_EQ(view->Offset, 3000);
  EXPECT_TRUE(ShowsItsOffset(view));
  EXPECT_FALSE(view->SelShown);
  EXPECT_EQ(Panel(1), "Offset: 00000BB8 (4%)");
}

// --- keys ---

TEST_F(NavigationForm, KeyTableMovesAndClamps) {
  // Left and Right move one tile of 32 bytes, or one byte with Ctrl. Up and Down move a row of 512
  // and the page keys move 8192, with or without Ctrl. Results are clamped to 0..57344, so 57340 +
  // 32 ends at 57344.
  struct Case {
    int32_t start;
    int key;
    TShiftState shift;
    int32_t expected;
  };
  const Case cases[] = {
      {100, VK_RIGHT, 0, 132},
      {100, VK_RIGHT, ssCtrl, 101},
      {100, VK_RIGHT, ssAlt, 132},
      {100, VK_LEFT, 0, 68},
      {100, VK_LEFT, ssCtrl, 99},
      {100, VK_LEFT, ssCtrl | ssAlt, 99},
      {100, VK_DOWN, 0, 612},
      {100, VK_DOWN, ssCtrl, 612},
      {1000, VK_UP, 0, 488},
      {1000, VK_UP, ssCtrl, 488},
      {100, VK_UP, 0, 0},
      {100, VK_NEXT, 0, 8292},
      {100, VK_NEXT, ssCtrl, 8292},
      {9000, VK_PRIOR, 0, 808},
      {9000, VK_PRIOR, ssCtrl | ssAlt, 808},
      {100, VK_PRIOR, 0, 0},
      {100, VK_END, 0, 57344},
      {100, VK_END, ssShift, 57344},
      {9000, VK_HOME, 0, 0},
      {9000, VK_HOME, ssCtrl, 0},
      {100, VK_OEM_PLUS, 0, 101},
      {100, VK_OEM_PLUS, ssShift, 101},
      {100, VK_OEM_MINUS, 0, 99},
      {100, VK_OEM_MINUS, ssShift, 99},
      {57340, VK_RIGHT, 0, 57344},
      {50000, VK_NEXT, 0, 57344},
      {57344, VK_OEM_PLUS, 0, 57344},
      // the edges leave the page alone
      {0, VK_LEFT, 0, 0},
      {0, VK_LEFT, ssCtrl, 0},
      {0, VK_UP, 0, 0},
      {0, VK_PRIOR, 0, 0},
      {0, VK_OEM_MINUS, 0, 0},
      {0, VK_HOME, 0, 0},
      {57344, VK_RIGHT, 0, 57344},
      {57344, VK_RIGHT, ssCtrl, 57344},
      {57344, VK_DOWN, 0, 57344},
      {57344, VK_NEXT, 0, 57344},
      {57344, VK_END, 0, 57344},
      // ignored: the numeric keypad and keys outside the table
      {100, VK_NUMPAD0 + 1, 0, 100},
      {100, VK_ADD, 0, 100},
      {100, VK_SUBTRACT, 0, 100},
      {100, 'A', 0, 100},
      {100, VK_INSERT, 0, 100},
      {100, VK_F1, 0, 100},
      {100, VK_ESCAPE, 0, 100},
      {100, VK_DELETE, 0, 100},
  };
  TChildForm* view = OpenSms();
  ASSERT_NE(view, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c.key << " shift " << c.shift
                                    << std::dec << " from " << c.start);
    view->MoveTo(c.start);
    ASSERT_EQ(view->Offset, c.start);
    MarkPage(view);
    // The handler is called directly, so this table needs no window activation and runs where the
    // tests with real key events may skip.
    view->FormKeyDown(c.key, c.shift);
    EXPECT_EQ(view->Offset, c.expected);
    EXPECT_EQ(view->ScrollBar->value(), c.expected);
    // None of the listed keys may change the page size or the format, which Shift with an arrow
    // and the '1' key do in later tests.
    EXPECT_EQ(view->Cols, 16);
    EXPECT_EQ(view->Rows, 16);
    EXPECT_EQ(view->TileFormat, tfSMS);
    if (c.expected != c.start) {
      EXPECT_TRUE(ShowsItsOffset(view));
      EXPECT_FALSE(view->SelShown);
      EXPECT_EQ(Panel(1), OffsetPanel(c.expected, view->RomSize));
    } else {
      EXPECT_TRUE(Untouched(view));
    }
  }
}

TEST_F(NavigationForm, EscAndDeleteDropAWaitingPasteAndWriteNothing) {
  for (const int key : {VK_ESCAPE, VK_DELETE}) {
    SCOPED_TRACE(key);
    TChildForm* view = OpenSms();
    ASSERT_NE(view, nullptr);
    // A full copy of the image, compared at the end, catches a write anywhere and not just where
    // the block was placed.
    const std::vector<uint8_t> before(view->Rom.begin(), view->Rom.end());
    view->MoveTo(640);
    // A real placement: a block of the page copied, pasted and moved off its source.
    view->SetSelection({0, 0, 2, 2});
    view->SelShown = true;
    view->Copy1Click();
    view->Paste1Click();
    // Without a paste in progress the checks after the key press would pass for the wrong reason,
    // so the test stops here.
    ASSERT_TRUE(view->Placing);
    // Dropping the block on its own source would write back the same bytes and hide an unwanted
    // write. Five cells away, a write would land on other data.
    view->PastePanel->move(5 * view->CellWidth, 5 * view->CellHeight);
    view->FormKeyDown(key, 0);
    EXPECT_FALSE(view->Placing);
    EXPECT_FALSE(view->PastePanel->isVisible());
    // The next press on the view writes nothing.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10 * view->CellWidth, 10 * view->CellHeight));
    EXPECT_EQ(view->Rom, before);
    EXPECT_FALSE(view->Modified);
    EXPECT_EQ(view->Offset, 640);
    Close(view);
  }
}

TEST_F(NavigationForm, ShiftArrowsResizeThePageWithin8And64) {
  struct Case {
    int cols, rows;
    int key;
    TShiftState shift;
    int expectedCols, expectedRows;
  };
  const Case cases[] = {
      {16, 16, VK_RIGHT, ssShift, 17, 16},
      {63, 16, VK_RIGHT, ssShift, 64, 16},
      {64, 16, VK_RIGHT, ssShift, 64, 16},
      {9, 16, VK_LEFT, ssShift, 8, 16},
      {8, 16, VK_LEFT, ssShift, 8, 16},
      {16, 63, VK_DOWN, ssShift, 16, 64},
      {16, 64, VK_DOWN, ssShift, 16, 64},
      {16, 9, VK_UP, ssShift, 16, 8},
      {16, 8, VK_UP, ssShift, 16, 8},
      {16, 16, VK_RIGHT, ssShift | ssCtrl, 17, 16},  // Shift wins over Ctrl
      {16, 16, VK_LEFT, ssShift | ssCtrl, 15, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows << " key 0x" << std::hex
                                    << c.key << " shift " << c.shift);
    TChildForm* view = OpenSms();
    ASSERT_NE(view, nullptr);
    view->N4x1Click(view->SizeItems[0]);  // zoom 1: even 64 × 64 fits the frame
    // The size is written straight into the fields, so LayoutView has to run before the test
    // relies on them. MoveTo follows, so that the offset is set against the new page size.
    view->Cols = c.cols;
    view->Rows = c.rows;
    view->LayoutView();
    view->MoveTo(4000);
    ASSERT_EQ(view->Cols, c.cols);
    ASSERT_EQ(view->Rows, c.rows);
    MarkPage(view);
    view->FormKeyDown(c.key, c.shift);
    EXPECT_EQ(view->Cols, c.expectedCols);
    EXPECT_EQ(view->Rows, c.expectedRows);
    EXPECT_EQ(view->Offset, 4000);
    // At the limits of 8 and 64 the key changes nothing, and then the page must not be laid out or
    // redrawn either.
    const bool laidOut = c.expectedCols != c.cols || c.expectedRows != c.rows;
    if (laidOut) {
      EXPECT_TRUE(Redrawn(view));
      EXPECT_TRUE(ShowsItsOffset(view));
      // With 17 columns a row is 32 * 17 = 544 bytes and a page of 16 rows is 8704, so the maximum
      // drops to 65536 - 8704 = 56832. The widget is 16 pixels wider than its tiles, while the
      // back buffer covers the tiles alone.
      EXPECT_EQ(view->BytesPerRow, 32 * c.expectedCols);
      EXPECT_EQ(view->BytesPerPage, 32 * c.expectedCols * c.expectedRows);
      EXPECT_EQ(view->size(), QSize(c.expectedCols * 8 + 16, c.expectedRows * 8));
      EXPECT_EQ(view->BackBuffer.size(), QSize(c.expectedCols * 8, c.expectedRows * 8));
      EXPECT_EQ(view->TileBitmap.ColCount, c.expectedCols);
      EXPECT_EQ(view->TileBitmap.RowCount, c.expectedRows);
      EXPECT_EQ(view->Range().Max, 0x10000 - view->BytesPerPage);
    } else {
      EXPECT_TRUE(Untouched(view));
    }
    Close(view);
  }
}

TEST_F(NavigationForm, GrowingThePageAtTheEndPullsTheOffsetBack) {
  TChildForm* view = OpenSms();
  ASSERT_NE(view, nullptr);
  view->FormKeyDown(VK_END, 0);
  ASSERT_EQ(view->Offset, 57344);
  view->FormKeyDown(VK_DOWN, ssShift);
  EXPECT_EQ(view->Rows, 17);
  // A seventeenth row makes the page 8704 bytes, so staying at 57344 would reach 512 bytes past
  // the image. The offset drops to 56832.
  EXPECT_EQ(view->Offset, 0x10000 - 17 * 512);
  EXPECT_EQ(view->ScrollBar->value(), view->Offset);
  EXPECT_TRUE(ShowsItsOffset(view));
}

TEST_F(NavigationForm, FormatKeyCyclesAllTenFormatsAndWraps) {
  TChildForm* view = Open("cycle.bin", test::RandomBytes(0x10000, 11));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->TileFormat, tf1bpp);
  // This offset lies inside the range of each format in the cycle, so it must survive every
  // switch. The two tests after this one cover offsets that a switch has to move.
  view->MoveTo(0x3000);
  // The view starts in tf1bpp, so the first press gives tfNES and the last entry proves the wrap
  // back to the start.
  const TTileFormat order[] = {tfNES,  tfGameBoy, tfVirtualBoy, tfNGPC, tfSNES3bpp,
                               tfSNES, tfSMS,     tfGenesis,    tfGBA,  tf1bpp};
  // The modifiers vary from press to press because the format key has to work whatever Shift, Ctrl
  // or Alt state comes with it.
  const TShiftState shifts[] = {0, ssShift, ssCtrl, 0, ssAlt, 0, 0, ssShift | ssCtrl, 0, 0};
  for (size_t i = 0; i < std::size(order); ++i) {
    const TTileFormat f = order[i];
    SCOPED_TRACE(FormatInfo(f).Name);
    view->FormKeyDown('1', shifts[i]);
    EXPECT_EQ(view->TileFormat, f);
    EXPECT_TRUE(view->FormatItems[f]->isChecked());
    EXPECT_EQ(view->BitsPerPixel, FormatInfo(f).BitsPerPixel);
    EXPECT_EQ(view->BytesPerTile, 8 * FormatInfo(f).BitsPerPixel);
    // The page stays at 16 by 16 tiles, so its 256 tiles change size in bytes only through the
    // bits per pixel: 2048 bytes at 1 bit, 8192 at 4.
    EXPECT_EQ(view->BytesPerPage, 256 * view->BytesPerTile);
    EXPECT_EQ(view->Offset, 0x3000);
    EXPECT_EQ(view->TileBitmap.Format, f);
    EXPECT_TRUE(ShowsItsOffset(view));
    EXPECT_EQ(Panel(2), std::string(FormatInfo(f).StatusName));
    EXPECT_EQ(Panel(1), "Offset: 00003000 (18%)");
  }
}

TEST_F(NavigationForm, FormatKeyPullsAnOffsetPastTheNewMaximumBack) {
  TChildForm* view = Open("deep.bin", test::RandomBytes(0x10000, 12));
  ASSERT_NE(view, nullptr);
  view->FormKeyDown(VK_END, 0);
  ASSERT_EQ(view->Offset, 0x10000 - 2048);
  // The doubled page lowers the maximum from 63488 to 61440, and the offset has to follow it. The
  // panel then shows 6144000 / 65536, rounded down to 93.
  view->FormKeyDown('1', 0);  // NES: pages of 4096
  EXPECT_EQ(view->TileFormat, tfNES);
  EXPECT_EQ(view->Offset, 0x10000 - 4096);
  EXPECT_EQ(view->ScrollBar->value(), 0x10000 - 4096);
  EXPECT_TRUE(ShowsItsOffset(view));
  EXPECT_EQ(Panel(1), "Offset: 0000F000 (93%)");
  EXPECT_EQ(Panel(2), "NES [2BPP]");
}

TEST_F(NavigationForm, FormatKeyRaisesAnOffsetBelowTheNewMinimum) {
  TChildForm* view = Open("low.bin", test::RandomBytes(0x10000, 13));
  ASSERT_NE(view, nullptr);
  view->MoveTo(0x100);
  view->FormKeyDown('1', 0);  // NES (not an iNES image): minimum 0
  EXPECT_EQ(view->Offset, 0x100);
  // The offset 0x100 is 256, below the Game Boy minimum of 336, so the switch has to move the view
  // forward. The percentage 33600 / 65536 still rounds down to 0.
  view->FormKeyDown('1', 0);  // Game Boy: minimum 0x150
  EXPECT_EQ(view->TileFormat, tfGameBoy);
  EXPECT_EQ(view->Offset, 0x150);
  EXPECT_EQ(view->ScrollBar->value(), 0x150);
  EXPECT_TRUE(ShowsItsOffset(view));
  EXPECT_EQ(Panel(1), "Offset: 00000150 (0%)");
}

// The key table once more, as key events that the window system delivers.
TEST_F(NavigationForm, RealKeyEventsReachTheKeyHandler) {
  // The expected offsets start from 100. Columns and format have defaults, so only the rows that
  // resize the page or switch the format name them.
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int32_t expected;
    int cols = 16;
    TTileFormat format = tfSMS;
  };
  const Case cases[] = {
      {Qt::Key_Right, Qt::NoModifier, 132},
      {Qt::Key_Right, Qt::ControlModifier, 101},
      {Qt::Key_Left, Qt::NoModifier, 68},
      {Qt::Key_Left, Qt::ControlModifier, 99},
      {Qt::Key_Down, Qt::NoModifier, 612},
      {Qt::Key_Up, Qt::NoModifier, 0},
      {Qt::Key_PageDown, Qt::NoModifier, 8292},
      {Qt::Key_PageUp, Qt::NoModifier, 0},
      {Qt::Key_End, Qt::NoModifier, 57344},
      {Qt::Key_Home, Qt::NoModifier, 0},
      {Qt::Key_Equal, Qt::NoModifier, 101},
      {Qt::Key_Plus, Qt::ShiftModifier, 101},
      {Qt::Key_Minus, Qt::NoModifier, 99},
      {Qt::Key_Underscore, Qt::ShiftModifier, 99},
      {Qt::Key_Right, Qt::ShiftModifier, 100, 17},
      {Qt::Key_Left, Qt::ShiftModifier, 100, 15},
      {Qt::Key_1, Qt::NoModifier, 512, 16, tfGenesis},  // Genesis: minimum 512
      {Qt::Key_Exclam, Qt::ShiftModifier, 512, 16, tfGenesis},
      {Qt::Key_Escape, Qt::NoModifier, 100},
      {Qt::Key_Delete, Qt::NoModifier, 100},
      // the keypad's own keys are not those of the main keyboard
      {Qt::Key_Plus, Qt::KeypadModifier, 100},
      {Qt::Key_Minus, Qt::KeypadModifier, 100},
      {Qt::Key_1, Qt::KeypadModifier, 100},
      {Qt::Key_Asterisk, Qt::KeypadModifier, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Qt key 0x" << std::hex << c.key << " modifiers 0x"
                                    << c.modifiers.toInt());
    // A fresh view for each case keeps a changed column count or format from leaking into the next
    // one.
    TChildForm* view = OpenSms();
    ASSERT_NE(view, nullptr);
    if (!Focus(view)) GTEST_SKIP() << "no window activation here";
    view->MoveTo(100);
    QTest::keyClick(view, c.key, c.modifiers);
    EXPECT_EQ(view->Offset, c.expected);
    EXPECT_EQ(view->ScrollBar->value(), c.expected);
    EXPECT_EQ(view->Cols, c.cols);
    EXPECT_EQ(view->TileFormat, c.format);
    EXPECT_EQ(Panel(1), OffsetPanel(c.expected, view->RomSize));
    Close(view);
  }
}

// --- the offset text ---

TEST_F(NavigationForm, StatusLineShowsOffsetAndPercentage) {
  TChildForm* view = Open("status.bin", test::RandomBytes(32768, 14));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Panel(1), "Offset: 00000000 (0%)");
  // 0x1234 is 4660, and 466000 / 32768 rounds down to 14. The last page starts at 32768 - 2048 =
  // 0x7800, so even the end of the image shows 93 and not 100.
  view->MoveTo(0x1234);
  EXPECT_EQ(Panel(1), "Offset: 00001234 (14%)");
  view->FormKeyDown(VK_END, 0);
  EXPECT_EQ(Panel(1), "Offset: 00007800 (93%)");

  // A second view writes its own offset; activating the first writes it back.
  TChildForm* other = Open("other.bin", test::RandomBytes(4096, 15));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Panel(1), "Offset: 00000000 (0%)");
  // Activating the first view again must rewrite the shared panel although its offset has not
  // changed.
  MainForm->SubWindowOf(view)->setFocus();
  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(view));
  EXPECT_EQ(Panel(1), "Offset: 00007800 (93%)");
}

TEST_F(NavigationForm, EmptyImageShowsZeroPercentAndDoesNotMove) {
  TChildForm* view = Open("empty.bin", {});
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Panel(1), "Offset: 00000000 (0%)");
  // The keys include '1', which switches from 1bpp to NES, so the offset must also stay at 0
  // through a new layout of an image without bytes.
  for (const int key : {VK_NEXT, VK_END, VK_RIGHT, VK_DOWN, VK_OEM_PLUS, int('1')}) {
    SCOPED_TRACE(key);
    view->FormKeyDown(key, 0);
    EXPECT_EQ(view->Offset, 0);
    EXPECT_EQ(Panel(1), "Offset: 00000000 (0%)");
  }
  view->ScrollBar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(view->Offset, 0);
  // With no bytes to copy, the expected page is decoded from zeros, so stale pixels would show up
  // here.
  EXPECT_TRUE(ShowsItsOffset(view));
}

TEST_F(NavigationForm, PercentageOfA32MiBImageStaysWithin0To100) {
  constexpr int32_t kSize = 32 << 20;
  TChildForm* view = Open("big.bin", std::vector<uint8_t>(size_t(kSize), 0x5A));
  ASSERT_NE(view, nullptr);
  view->MoveTo(0x1000000);
  EXPECT_EQ(Panel(1), "Offset: 01000000 (50%)");
  // The offset 33552384 times 100 is about 3.36 billion, which a signed 32-bit product would turn
  // negative. The result stays at 99 because the last offset is a page short of the size.
  view->FormKeyDown(VK_END, 0);  // offset × 100 passes 2^31 here
  EXPECT_EQ(view->Offset, kSize - 2048);
  EXPECT_EQ(Panel(1), "Offset: 01FFF800 (99%)");
  view->FormKeyDown(VK_PRIOR, 0);
  EXPECT_EQ(Panel(1), "Offset: 01FFF000 (99%)");
}

// --- as a user moves through an image ---

TEST_F(NavigationForm, UserPagesDragsTheThumbAndGoesToAnOffset) {
  constexpr int32_t kSize = 4 << 20;
  TChildForm* view = Open("walk.bin", test::RandomBytes(size_t(kSize), 16));
  ASSERT_NE(view, nullptr);
  if (!Focus(view)) GTEST_SKIP() << "no window activation here";
  const int32_t max = kSize - 2048;
  ASSERT_EQ(view->Range().Max, max);

  // Page Down held: the first press, then the keyboard's repeats.
  for (int i = 0; i < 300; ++i) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, QString(), i > 0);
    QApplication::sendEvent(view, &press);
  }
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(view, &release);
  // Each of the 300 events must move one page of 2048 bytes, the auto-repeated ones included:
  // 614400 is 0x96000.
  EXPECT_EQ(view->Offset, 300 * 2048);
  EXPECT_TRUE(ShowsItsOffset(view));
  EXPECT_EQ(Panel(1), "Offset: 00096000 (14%)");

  // The thumb dragged down half the groove by the mouse.
  QScrollBar* bar = view->ScrollBar;
  // QScrollBar keeps its own initStyleOption protected, so the option is filled from the public
  // getters to find where the style draws the thumb.
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_All;
  option.orientation = Qt::Vertical;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                   QStyle::SC_ScrollBarSlider, bar);
  ASSERT_TRUE(thumb.isValid());
  // The press has to land on the thumb, because a press on the groove would page instead of
  // starting a drag.
  const QPoint from = thumb.center();
  const QPoint to = from + QPoint(0, bar->height() / 2);
  QTest::mousePress(bar, Qt::LeftButton, {}, from);
  for (int step = 1; step <= 8; ++step)
    QTest::mouseMove(bar, from + (to - from) * step / 8);
  // Read before the button is released, so the next check shows that the release itself moves
  // nothing.
  const int32_t dragged = view->Offset;
  QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
  EXPECT_EQ(view->Offset, dragged);
  // The exact landing point depends on the style's thumb and groove sizes, so only its bounds and
  // its alignment to a whole row are checked.
  EXPECT_GT(dragged, 300 * 2048);
  EXPECT_LE(dragged, max);
  EXPECT_EQ(dragged % view->BytesPerRow, 0);
  EXPECT_EQ(bar->value(), dragged);
  EXPECT_TRUE(ShowsItsOffset(view));
  EXPECT_EQ(Panel(1), OffsetPanel(dragged, kSize));

  // Ctrl+G, a hex offset typed, relative, Εύρεση; then F3 once more.
  bool shown = false;
  // Queued before the key press below, because the dialog runs its own event loop inside that call
  // and the code after it continues only once the dialog has closed. The flag records that the
  // dialog really was open.
  QTimer::singleShot(0, GotoForm, [&] {
    shown = GotoForm->isVisible();
    // The second button of the group selects relative movement, as the later check against dragged
    // + 0x1A0 confirms.
    QTest::mouseClick(GotoForm->MethodGroup->findChildren<QAbstractButton*>()[1], Qt::LeftButton);
    GotoForm->GotoEdit->setFocus();
    QTest::keyClicks(GotoForm->GotoEdit, QStringLiteral("-1a0"));  // '-' is no hex digit
    QTest::mouseClick(GotoForm->GoButton, Qt::LeftButton);
  });
  // If the click on the button failed to close the dialog, this would end it, so the test fails
  // its checks instead of hanging.
  QTimer::singleShot(10000, GotoForm, [] { GotoForm->reject(); });  // guard, should not run
  QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(GotoForm->isVisible());
  EXPECT_EQ(GotoForm->GotoEdit->text(), QStringLiteral("1A0"));
  EXPECT_EQ(view->Offset, dragged + 0x1A0);
  EXPECT_TRUE(ShowsItsOffset(view));
  EXPECT_EQ(Panel(1), OffsetPanel(dragged + 0x1A0, kSize));

  // A window manager hands the activation back to the main window when the
  // dialog closes; the offscreen platform has none, so do it here.
  ASSERT_TRUE(Focus(view));
  // The key repeats the last go-to with its relative setting, so another 0x1A0 is added without
  // opening the dialog.
  QTest::keyClick(view, Qt::Key_F3);
  EXPECT_EQ(view->Offset, dragged + 2 * 0x1A0);
  EXPECT_TRUE(ShowsItsOffset(view));
  EXPECT_EQ(Panel(1), OffsetPanel(dragged + 2 * 0x1A0, kSize));

  // End, and Page Down held past it, stays at the last page.
  QTest::keyClick(view, Qt::Key_End);
  for (int i = 0; i < 5; ++i) QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(view->Offset, max);
  EXPECT_EQ(Panel(1), "Offset: 003FF800 (99%)");
}

}  // namespace
}  // namespace vorbelle

namespace vorbelle {
namespace {

// The wheel moves whole rows, over the page and over the scroll bar alike.
TEST_F(NavigationForm, WheelMovesWholeRows) {
  TChildForm* view = Open("wheel.bin", std::vector<uint8_t>(0x10000, 0));
  ASSERT_NE(view, nullptr);
  // Rows are 16 tiles of 8 bytes in 1bpp, the unit for the wheel distances below.
  ASSERT_EQ(view->BytesPerRow, 128);
  const QPoint centre = view->rect().center();
  // Qt reports 120 units for one notch of a usual wheel. Positive values turn away from the user
  // and move back in the image, so -2 goes forward two rows to 256.
  auto wheel = [](QWidget* target, QPoint at, int notches) {
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, notches * 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
  };
  wheel(view, centre, -2);
  EXPECT_EQ(view->Offset, 256);
  wheel(view, centre, 1);
  EXPECT_EQ(view->Offset, 128);
  wheel(view->ScrollBar, QPoint(8, 8), -1);
  // How many rows the bar moves per notch is left open here; the offset must only advance and stay
  // on a row boundary.
  EXPECT_GT(view->Offset, 128);
  EXPECT_EQ(view->Offset % 128, 0);
  EXPECT_EQ(view->ScrollBar->value(), view->Offset);
  wheel(view, centre, 50);  // far past the start: stops at the minimum
  EXPECT_EQ(view->Offset, 0);
}

}  // namespace
}  // namespace vorbelle
