// The floating block holds its pixels packed at the least depth that holds
// them: it shows and writes what the one-byte pixels it was given show and
// write, at every zoom and wider than its page, and it lets them go at once.

#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <random>
#include <vector>

#include "codec/image_blocks.h"
#include "picture/bmp_write.h"
#include "shell/main_form.h"
#include "support/real_mouse.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "view/paste_block_widget.h"

namespace vorbelle {
namespace {

using test::FormsTest;
using Bytes = std::vector<uint8_t>;

constexpr int kCols = 20, kRows = 6;  // wider than the 16-tile page, and more than one paint band high

class PasteBlockForm : public FormsTest {
 protected:
  // A view of random bytes in SNES format, its page 16 x 16 tiles.
  TChildForm* OpenSnes() {
    TChildForm* view = Open("tiles.smc", test::RandomBytes(0x10000, 91));
    if (view) view->FormatItems[tfSNES]->trigger();
    return view;
  }
  // Imports a picture of random indexes up to `largest` (which it holds) through
  // the Edit menu, placed by its indexes; the block floats at cell (0, 0).
  TPasteBlock* Import(TChildForm* view, uint8_t largest) {
    IndexedPicture picture;
    picture.Width = kCols * 8;
    picture.Height = kRows * 8;
    std::mt19937 random(largest);
    for (int i = 0; i < picture.Width * picture.Height; ++i)
      picture.Pixels.push_back(uint8_t(random() % (largest + 1u)));
    picture.Pixels[size_t(picture.Width) + 3] = largest;
    for (size_t i = 0; i < 256; ++i) picture.Colours[i] = {uint8_t(i), 7, uint8_t(255 - i), 0};
    test::Scripted().FileAnswers.push_back(QString::fromStdString(dir.Write("in.bmp", WriteBmp8(picture))));
    test::Scripted().MessageAnswers.push_back(IDYES);  // the colours differ from the row's
    view->ImportBitmap1->trigger();
    return view->Placing ? view->PastePanel : nullptr;
  }
  static QRgb Shown(const RgbQuad& q) { return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }
  // The view's client area as the window shows it: its pixels in the
  // window's backing store, not the view painted again.
  static QImage OnScreen(const TChildForm* view) {
    QWidget* window = view->window();
    const QPoint at = view->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), view->width(), view->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
};

TEST_F(PasteBlockForm, HeldPackedItShowsAndWritesTheClipboardsPixelsAtEveryZoom) {
  struct Case {
    uint8_t largest;
    int depth;
  };
  const Case cases[] = {{1, 1}, {3, 2}, {9, 4}, {15, 4}, {200, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "largest index " << int(c.largest));
    TChildForm* view = OpenSnes();
    ASSERT_NE(view, nullptr);
    TPasteBlock* block = Import(view, c.largest);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->HeldDepth(), c.depth);
    const TTileBitmap& clip = Workspace->ClipTiles;
    ASSERT_EQ(clip.ColCount, kCols);
    ASSERT_EQ(clip.RowCount, kRows);
    // Whole at every zoom, each index in the colour the clipboard gives it: the
    // bands of a paint end inside a zoomed pixel at zoom 3.
    for (int zoom : {1, 2, 3, 4}) {
      view->N4x1Click(view->SizeItems[size_t(zoom - 1)]);
      ProcessEvents();
      const QImage shown = block->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(shown.size(), QSize(kCols * 8 * zoom, kRows * 8 * zoom)) << zoom;
      int wrong = 0;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
          wrong += shown.pixel(x, y) != Shown(clip.Info.bmiColors[clip.Bits[(y / zoom) * kCols * 8 + x / zoom]]);
      EXPECT_EQ(wrong, 0) << "zoom " << zoom;
    }
    // Moved to cell (2, 1) and placed there by a press beside it: the bytes the
    // clipboard's one-byte pixels give, encoded as one block (its rows, wider
    // than the page, overwriting the next ones in order).
    test::Mouse mouse;
    mouse.Drag(block, test::Cell(view, 0, 0), view, test::Cell(view, 2, 1));
    ASSERT_EQ(view->PasteCol, 2);
    ASSERT_EQ(view->PasteRow, 1);
    Bytes expected = test::RomBytes(view);
    TTileBitmap whole;
    CopyTileBitmap(whole, clip);
    EncodeBlockAt(whole, tfSNES, expected, view->Offset + (view->Cols + 2) * view->BytesPerTile, view->Cols);
    ASSERT_NE(expected, test::RomBytes(view));
    mouse.Click(view, Qt::LeftButton, test::Cell(view, 0, 0));
    EXPECT_FALSE(view->Placing);
    EXPECT_EQ(view->Rom, expected);
    EXPECT_EQ(block->HeldBytes(), 0u);  // placed, its tiles are gone
    view->Modified = false;
    view->RequestClose();
    ProcessEvents();
  }
}

// Moves copy what the window already shows and paint only what they uncover:
// after each, the window shows the block's pixels exactly where it lies, the
// page around it, and the scroll bar as it was, the block passing under it.
TEST_F(PasteBlockForm, MovedTheWindowShowsItWhereItLiesAndTheScrollBarAsItWas) {
  TChildForm* view = OpenSnes();
  ASSERT_NE(view, nullptr);
  const int zoom = 2;
  view->N4x1Click(view->SizeItems[size_t(zoom - 1)]);
  ProcessEvents();
  const QRect bar = view->ScrollBar->geometry();
  const QImage before = OnScreen(view);
  ASSERT_EQ(before.size(), view->size());
  TPasteBlock* block = Import(view, 15);
  ASSERT_NE(block, nullptr);
  ProcessEvents();
  const TTileBitmap& clip = Workspace->ClipTiles;
  ASSERT_GT(block->width(), bar.left());  // wider than the page: part of it lies under the bar
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const QImage shown = OnScreen(view);
    ASSERT_EQ(shown.size(), view->size());
    const QRect lies = block->geometry();
    int wrongBlock = 0, wrongPage = 0, wrongBar = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb got = shown.pixel(x, y);
        if (bar.contains(x, y)) {
          wrongBar += got != before.pixel(x, y);
        } else if (lies.contains(x, y)) {
          const int bx = (x - lies.left()) / zoom, by = (y - lies.top()) / zoom;
          wrongBlock += got != Shown(clip.Info.bmiColors[clip.Bits[by * kCols * 8 + bx]]);
        } else {
          wrongPage += got != view->BackBuffer.pixel(x, y);
        }
      }
    EXPECT_EQ(wrongBlock, 0);
    EXPECT_EQ(wrongPage, 0);
    EXPECT_EQ(wrongBar, 0);
  };
  check("imported");
  // Held by a point of its left part, moved right and down, back up and left
  // by amounts that are no whole cells, and let go: the mouse never nears the bar.
  test::Mouse mouse;
  const QPoint grab(10, 10);
  mouse.Press(block, Qt::LeftButton, grab);
  for (const QPoint to : {QPoint(23, 17), QPoint(61, 43), QPoint(44, 29)}) {
    mouse.Move(view, to);
    ProcessEvents();
    ASSERT_EQ(block->pos(), to - grab);
    check("moved");
  }
  mouse.Release(view, Qt::LeftButton, QPoint(44, 29));
  ProcessEvents();
  ASSERT_EQ(block->pos(), QPoint(2 * 8 * zoom, 1 * 8 * zoom));  // snapped down to cell (2, 1)
  check("let go");
  view->Modified = false;
  view->RequestClose();
  ProcessEvents();
}

TEST_F(PasteBlockForm, EscapeOrDeleteLetsTheTilesGoAtOnce) {
  struct Case {
    const char* what;
    std::function<void(TChildForm*)> drop;
  };
  const Case cases[] = {
      {"Escape", [](TChildForm* v) { QTest::keyClick(v, Qt::Key_Escape); }},
      {"Delete", [](TChildForm* v) { QTest::keyClick(v, Qt::Key_Delete); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TChildForm* view = OpenSnes();
    ASSERT_NE(view, nullptr);
    const Bytes before = test::RomBytes(view);
    TPasteBlock* block = Import(view, 15);
    ASSERT_NE(block, nullptr);
    ProcessEvents();  // painted: the paint keeps its band
    // Packed at 4 bits, with what the paint keeps.
    EXPECT_GE(block->HeldBytes(), size_t(kCols * 8 * kRows * 8 / 2));
    c.drop(view);
    EXPECT_FALSE(view->Placing);
    EXPECT_EQ(block->HeldBytes(), 0u);
    EXPECT_EQ(test::RomBytes(view), before);
    view->RequestClose();
    ProcessEvents();
  }
}

}  // namespace
}  // namespace vorbelle
