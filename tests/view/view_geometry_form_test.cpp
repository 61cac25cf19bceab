// The ROM view's page geometry, zoom, grid, painting and selection highlight.

#include <gtest/gtest.h>

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "palette/colour.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::FormsTest;

// Held without an alpha byte, because it is compared with Rgb(), which masks alpha off;
// ReferencePage writes the same colour as 192, 192, 192.
constexpr QRgb kSilver = 0xC0C0C0;

// The mask drops the alpha byte, so pixels from images of different formats compare by colour
// alone and can be matched against plain literals such as 0x0A141E.
QRgb Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
// Brings a palette entry into the same alpha-free form, so it can be compared directly with a
// pixel read by the overload above.
QRgb Rgb(const Bgr& c) { return qRgb(c.Red, c.Green, c.Blue) & 0xFFFFFF; }

// Resizes the view's frame so that its client area becomes width × height.
void ResizeClient(TChildForm* view, int width, int height) {
  QMdiSubWindow* sub = MainForm->SubWindowOf(view);
  // A fatal assertion in a helper leaves only the helper: the calling test goes on and fails at
  // its own checks on the size.
  ASSERT_NE(sub, nullptr);
  // Frame size minus view size is the width of the borders and title, which is added back around
  // the wanted client area. The view may then snap to whole cells, so its final size can differ
  // from the one asked for.
  sub->resize(sub->size() - view->size() + QSize(width, height));
}

// What the window shows of a widget's area: the offscreen platform grabs a
// window from its backing store, so this is what the last paints left there.
QImage OnScreen(QWidget* widget, const QRect& area) {
  QWidget* window = widget->window();
  // The grab takes window coordinates, so the widget's own area has to be shifted by its position
  // inside the window first.
  const QPoint at = widget->mapTo(window, area.topLeft());
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), area.width(), area.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// How many pixels of two images differ in colour; a size mismatch counts as all.
int Differences(const QImage& a, const QImage& b) {
  // At least 1 is returned, so an empty image compared with a larger one still counts as different
  // instead of giving 0 × 0 = 0.
  if (a.size() != b.size()) return std::max(a.width() * a.height(), 1);
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += Rgb(a, x, y) != Rgb(b, x, y);
  return n;
}

// The picture of a tf1bpp page worked out from the image bytes, pixel by pixel:
// colour 0 past the end of the image, the grid on the first pixel column and row
// of every cell but the first, the selected cells inverted.
QImage ReferencePage(const TChildForm* view) {
  // A tile is 8 pixels square before zooming, so at zoom 3 a cell covers 24 screen pixels each
  // way.
  const int zoom = view->Zoom, cell = 8 * zoom;
  QImage image(view->Cols * cell, view->Rows * cell, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int col = x / cell, row = y / cell;
      // Tiles follow one another row by row at 8 bytes each, one byte per pixel row. With 16
      // columns at zoom 3, pixel (30, 50) lies in column 1, row 2, pixel row 16 % 8 = 0, so its
      // byte is Offset + (2 * 16 + 1) * 8 = Offset + 264.
      const int64_t byte = view->Offset + (int64_t(row) * view->Cols + col) * 8 + (y / zoom) % 8;
      // The length is tested before the byte is read, since a page may reach past the image. Bit 7
      // is the leftmost pixel: x = 30 at zoom 3 is pixel 10 % 8 = 2, taken by a shift of 5.
      const int index = byte < view->RomSize ? (view->Rom[size_t(byte)] >> (7 - (x / zoom) % 8)) & 1 : 0;
      // The colours come from the view's own bitmap header, so this picture checks which index
      // each pixel gets and where it lands, not whether the palette itself is right.
      const RgbQuad& q = view->TileBitmap.Info.bmiColors[size_t(index)];
      QRgb colour = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
      // The x > 0 and y > 0 tests keep the outer left and top edges free of grid lines, as 0 is a
      // multiple of the cell size too.
      if (view->Gridlines1->isChecked() && ((x > 0 && x % cell == 0) || (y > 0 && y % cell == 0)))
        colour = qRgb(192, 192, 192);
      // Right and bottom are exclusive, so equal or reversed edges select nothing. The inversion
      // comes after the grid, which means that grid lines inside the selection are inverted as
      // well, from C0C0C0 to 3F3F3F.
      if (view->SelShown && view->SelLeft <= col && col < view->SelRight && view->SelTop <= row &&
          row < view->SelBottom)
        colour ^= 0xFFFFFFu;
      image.setPixel(x, y, colour);
    }
  return image;
}

// Gives the tests access to the decoded page before palette, zoom and grid are applied, so
// decoding can be checked apart from painting.
class ViewGeometryForm : public FormsTest {
 protected:
  // The colour index decoded for pixel (x, y) of the page.
  static uint8_t PixelIndex(const TChildForm* view, int x, int y) {
    // Bits holds one byte per pixel, row after row from the top. The coordinates are unzoomed:
    // tile column c starts at x = c * 8 at any zoom.
    return view->TileBitmap.Bits[size_t(y) * size_t(view->TileBitmap.PixelWidth()) + size_t(x)];
  }
};

// The width of 400 is 16 tiles of 24 pixels plus 16 for the scroll bar, which takes no part in the
// back buffer. The bar's maximum is the last offset at which a full page of 2048 bytes still fits
// in the image.
TEST_F(ViewGeometryForm, OpensAs16By16TilesAtZoom3) {
  TChildForm* view = Open("geo.bin", test::RandomBytes(0x10000, 1));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->size(), QSize(400, 384));
  EXPECT_EQ(view->Cols, 16);
  EXPECT_EQ(view->Rows, 16);
  EXPECT_EQ(view->Zoom, 3);
  EXPECT_EQ(view->CellWidth, 24);
  EXPECT_EQ(view->CellHeight, 24);
  // The items are indexed from 0, so the one for a given zoom is at zoom - 1.
  EXPECT_TRUE(view->SizeItems[2]->isChecked());
  EXPECT_EQ(view->SizeItems[2]->text(), QStringLiteral("&3x"));
  EXPECT_EQ(view->BackBuffer.size(), QSize(384, 384));
  EXPECT_EQ(view->ScrollBar->geometry(), QRect(384, 0, 16, 384));
  EXPECT_EQ(view->TileBitmap.ColCount, 16);
  EXPECT_EQ(view->TileBitmap.RowCount, 16);
  EXPECT_EQ(view->BytesPerRow, 16 * 8);
  EXPECT_EQ(view->BytesPerPage, 16 * 16 * 8);
  EXPECT_EQ(view->ScrollBar->maximum(), 0x10000 - 2048);
}

// Columns are (width - 16) div (8 * zoom) and rows are height div (8 * zoom), each then held
// within 8 to 64. At zoom 4, 400 x 330 gives 384 / 32 = 12 columns and 330 / 32 = 10 rows, with 10
// pixels dropped.
TEST_F(ViewGeometryForm, ResizingSnapsToWholeCellsWithin8To64) {
  struct Case {
    int zoom;
    QSize asked;
    int cols, rows;
  };
  const Case cases[] = {
      {2, {500, 100}, 30, 8},   // 6 rows fit, clamped up
      {2, {500, 300}, 30, 18},  // 300 div 16 = 18.75
      {3, {200, 2000}, 8, 64},  // 184 div 24 = 7, clamped up; 83 rows clamped down
      {1, {9000, 700}, 64, 64},
      {4, {400, 330}, 12, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", " << c.asked.width() << " x "
                                    << c.asked.height());
    TChildForm* view = Open("resize.bin", test::RandomBytes(0x40000, 2));
    ASSERT_NE(view, nullptr);
    // The zoom has to be set before the resize: a zoom change keeps the tile counts and alters the
    // size, so the other order would no longer test the size asked for.
    view->N4x1Click(view->SizeItems[size_t(c.zoom - 1)]);
    ResizeClient(view, c.asked.width(), c.asked.height());
    EXPECT_EQ(view->Cols, c.cols);
    EXPECT_EQ(view->Rows, c.rows);
    // This is the size the view must give itself after rounding: 30 x 18 tiles at zoom 2 make 496
    // x 288 out of the 500 x 300 asked for.
    const QSize snapped(c.cols * 8 * c.zoom + 16, c.rows * 8 * c.zoom);
    EXPECT_EQ(view->size(), snapped);
    EXPECT_EQ(view->BackBuffer.size(), QSize(snapped.width() - 16, snapped.height()));
    EXPECT_EQ(view->TileBitmap.ColCount, c.cols);
    EXPECT_EQ(view->TileBitmap.RowCount, c.rows);
    EXPECT_EQ(view->TileBitmap.DecodeCols, c.cols);
    EXPECT_EQ(view->TileBitmap.DecodeRows, c.rows);
    EXPECT_EQ(view->BytesPerPage, c.cols * c.rows * 8);
    EXPECT_EQ(view->ScrollBar->geometry(), QRect(snapped.width() - 16, 0, 16, snapped.height()));
    // The whole page is decoded, down to its last tile.
    const int32_t last = view->Offset + view->BytesPerPage - 1;
    // The bottom right pixel of the last tile is the lowest bit of the page's last byte. Even 64 x
    // 64 tiles take only 32,768 bytes, so that byte lies inside the image in each case.
    EXPECT_EQ(PixelIndex(view, view->Cols * 8 - 1, view->Rows * 8 - 1), view->Rom[size_t(last)] & 1);
    view->RequestClose();
    ProcessEvents();
  }
}

// The first two cases press a button at the end of its range, where the zoom must stay put; the
// others move one step.
TEST_F(ViewGeometryForm, ZoomKeepsTheTilesAndStaysWithin1To4) {
  struct Case {
    int from;
    // A pointer to member lets the table name a button without needing the form object; it is
    // bound to MainForm at the click.
    QToolButton* TMainForm::*button;
    int to;
  };
  const Case cases[] = {
      {4, &TMainForm::ZoomInSpdBtn, 4},  {1, &TMainForm::ZoomOutSpdBtn, 1},
      {3, &TMainForm::ZoomInSpdBtn, 4},  {3, &TMainForm::ZoomOutSpdBtn, 2},
      {1, &TMainForm::ZoomInSpdBtn, 2},  {2, &TMainForm::ZoomOutSpdBtn, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to);
    TChildForm* view = Open("zoom.bin", test::RandomBytes(0x10000, 3));
    ASSERT_NE(view, nullptr);
    // The counts are written straight into the view, and the zoom click that follows lays the
    // window out from them. They differ from the opening 16 x 16, so a fall back to those defaults
    // would show.
    view->Cols = 10;
    view->Rows = 12;
    view->N4x1Click(view->SizeItems[size_t(c.from - 1)]);
    // 777 is not a multiple of the 8-byte tile, so an offset rounded to a tile boundary during the
    // zoom change would be noticed.
    view->MoveTo(777);
    ASSERT_EQ(view->Offset, 777);
    QTest::mouseClick(MainForm->*c.button, Qt::LeftButton);
    EXPECT_EQ(view->Zoom, c.to);
    EXPECT_TRUE(view->SizeItems[size_t(c.to - 1)]->isChecked());
    EXPECT_EQ(view->Cols, 10);
    EXPECT_EQ(view->Rows, 12);
    EXPECT_EQ(view->Offset, 777);
    EXPECT_EQ(view->size(), QSize(10 * 8 * c.to + 16, 12 * 8 * c.to));
    view->RequestClose();
    ProcessEvents();
  }
}

TEST_F(ViewGeometryForm, SizeMenuSetsTheZoom) {
  TChildForm* view = Open("menu.bin", test::RandomBytes(0x10000, 4));
  ASSERT_NE(view, nullptr);
  // The repeated 1 chooses the zoom already in force: its item must remain checked rather than
  // toggle off, and the size must not change.
  for (int zoom : {1, 1, 4, 2, 3}) {
    SCOPED_TRACE(zoom);
    view->SizeItems[size_t(zoom - 1)]->trigger();
    EXPECT_EQ(view->Zoom, zoom);
    EXPECT_EQ(view->size(), QSize(16 * 8 * zoom + 16, 16 * 8 * zoom));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(view->SizeItems[size_t(i)]->isChecked(), i == zoom - 1);
  }
}

// The format starts at byte 512, but 20,480 - 20,736 is negative, so no offset from 512 on can
// show a full page. The range then falls back to 0 to 0, and the minimum drops along with the
// maximum.
TEST_F(ViewGeometryForm, GrowingThePageCollapsesARangeShorterThanAPage) {
  // tfSNES, minimum 512: 27 × 24 tiles are 20,736 bytes, more than the image.
  TChildForm* view = Open("short.smc", test::RandomBytes(20480, 5));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->TileFormat, tfSNES);
  view->MoveTo(4096);
  ASSERT_EQ(view->Offset, 4096);
  // Zoom 1 makes a cell 8 pixels wide, which the size asked for in the next line relies on.
  view->N4x1Click(view->SizeItems[0]);
  ResizeClient(view, 27 * 8 + 16, 24 * 8);
  EXPECT_EQ(view->Cols, 27);
  EXPECT_EQ(view->Rows, 24);
  EXPECT_EQ(view->Offset, 0);
  EXPECT_EQ(view->ScrollBar->minimum(), 0);
  EXPECT_EQ(view->ScrollBar->maximum(), 0);
  EXPECT_EQ(view->ScrollBar->value(), 0);
  // The page starts at byte 0 and what lies past the image shows colour 0.
  EXPECT_EQ(PixelIndex(view, 26 * 8 + 7, 23 * 8 + 7), 0);
}

TEST_F(ViewGeometryForm, GrowingThePageAtTheLastPagePullsTheOffsetBack) {
  TChildForm* view = Open("last.bin", test::RandomBytes(0x10000, 6));
  ASSERT_NE(view, nullptr);
  // This is the last valid offset for 16 x 16 tiles. At 20 x 20 the page grows to 3200 bytes, so
  // staying here would run 1152 bytes past the end.
  view->MoveTo(0x10000 - 2048);
  ASSERT_EQ(view->Offset, 0x10000 - 2048);
  ResizeClient(view, 20 * 24 + 16, 20 * 24);
  ASSERT_EQ(view->Cols, 20);
  ASSERT_EQ(view->Rows, 20);
  EXPECT_EQ(view->Offset, 0x10000 - 3200);
  EXPECT_EQ(view->ScrollBar->maximum(), 0x10000 - 3200);
  EXPECT_EQ(view->ScrollBar->value(), view->Offset);
  // 65,536 - 3200 is 62,336, or F380 in hex, which is 95% of the image size.
  EXPECT_EQ(MainForm->StatusPanel(1), QStringLiteral("Offset: 0000F380 (95%)"));
  // The last tile of the page is the last tile of the image.
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(PixelIndex(view, 19 * 8, 19 * 8 + y), view->Rom[size_t(0x10000 - 8 + y)] >> 7) << y;
}

TEST_F(ViewGeometryForm, ImageShorterThanAPageShowsColour0PastItsEnd) {
  // The sizes lie around one page of 2048 bytes: empty, a single pixel row, a part of a tile, one
  // byte short of a page, and 100 bytes more than a page.
  const size_t sizes[] = {0, 1, 100, 2047, 2048 + 100};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    TChildForm* view = Open("tiny.bin", std::vector<uint8_t>(size, 0xFF));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Offset, 0);
    // Every pixel row of a tile is one byte: it is set exactly when its byte exists.
    int wrong = 0;
    for (int r = 0; r < view->Rows; ++r)
      for (int c = 0; c < view->Cols; ++c)
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            const size_t byte = size_t(r * view->Cols + c) * 8 + size_t(y);
            // With all bits of the image set, each pixel is 1 where its byte exists and 0 past the
            // end, so one wrong read or a shifted page shows in the count.
            wrong += PixelIndex(view, c * 8 + x, r * 8 + y) != (byte < size ? 1 : 0);
          }
    EXPECT_EQ(wrong, 0);
    if (size < 2048) {
      EXPECT_EQ(view->ScrollBar->maximum(), 0);
      // Pixel 383 is the last one of the page and is not on a grid line, so it shows the plain
      // background colour.
      EXPECT_EQ(Rgb(view->BackBuffer, 383, 383), Rgb(DefaultPalette[0]));
    }
    // Every other layout and format of the short image stays inside it too.
    MainForm->ZoomInSpdBtnClick();
    // Zooming in from 3 gives cells of 32 pixels, so this asks for the largest page, 64 x 64
    // tiles. That is longer than the longest image here, and so the offset and range must be 0 in
    // each format.
    ResizeClient(view, 64 * 32 + 16, 64 * 32);
    for (QAction* item : view->FormatItems) {
      item->trigger();
      EXPECT_EQ(view->Offset, 0);
      EXPECT_EQ(view->ScrollBar->maximum(), 0);
    }
    view->RequestClose();
    ProcessEvents();
  }
}

TEST_F(ViewGeometryForm, PaintShowsDecodedPixelsInTheirPaletteColours) {
  // tfSNES tile 0 at the minimum 512: row 0 decodes to 15 11 13 9 14 10 12 8.
  std::vector<uint8_t> bytes(512 + 8192, 0);
  // The four bytes are the bit planes of pixel row 0, with weights 1, 2, 4 and 8 in this order.
  // Pixel 1 has bits 1, 1, 0 and 1, which gives 1 + 2 + 8 = 11.
  bytes[512] = 0xF0;
  bytes[513] = 0xCC;
  bytes[528] = 0xAA;
  bytes[529] = 0xFF;
  TChildForm* view = Open("paint.smc", bytes);
  ASSERT_NE(view, nullptr);
  // The image is exactly 512 bytes plus one page of 16 x 16 tiles at 32 bytes each, so the minimum
  // offset is also the last one.
  ASSERT_EQ(view->Offset, 512);
  ProcessEvents();
  const QImage shown = view->grab().toImage();
  const int row0[8] = {15, 11, 13, 9, 14, 10, 12, 8};
  for (int x = 0; x < 8; ++x)
    for (int dy = 0; dy < 3; ++dy)
      for (int dx = 0; dx < 3; ++dx) {
        // Each decoded pixel must fill a 3 x 3 block. The next three screen rows show pixel row 1,
        // whose bytes are zero, so a block that is too tall would be caught there.
        EXPECT_EQ(Rgb(shown, 3 * x + dx, dy), Rgb(DefaultPalette[size_t(row0[x])])) << x;
        EXPECT_EQ(Rgb(shown, 3 * x + dx, 3 + dy), Rgb(DefaultPalette[0])) << x;
      }
  EXPECT_EQ(Rgb(shown, 0, 0), Rgb(view->BackBuffer, 0, 0));
}

TEST_F(ViewGeometryForm, GridLiesOnTheFirstPixelOfEveryCellButTheFirst) {
  TChildForm* view = Open("grid.bin", std::vector<uint8_t>(4096, 0));  // colour 0, black
  ASSERT_NE(view, nullptr);
  ProcessEvents();
  const QImage shown = view->grab().toImage();
  std::vector<int> columns, rows;
  // Row 5 and column 5 are inside the first cells, away from any grid line, so each scan meets
  // only the lines that cross it.
  for (int x = 0; x < 384; ++x)
    if (Rgb(shown, x, 5) == kSilver) columns.push_back(x);
  for (int y = 0; y < 384; ++y)
    if (Rgb(shown, 5, y) == kSilver) rows.push_back(y);
  std::vector<int> expected;
  for (int k = 1; k < 16; ++k) expected.push_back(k * 24);
  EXPECT_EQ(columns, expected);
  EXPECT_EQ(rows, expected);
  // The lines run the whole length of the page; the outer edges stay clear.
  EXPECT_EQ(Rgb(shown, 24, 383), kSilver);
  EXPECT_EQ(Rgb(shown, 383, 24), kSilver);
  for (int i = 0; i < 384; ++i) {
    // Grid lines reach the outer edges at multiples of 24, so these positions are silver there and
    // are left out, along with the corner at 0.
    if (i % 24 == 0) continue;
    EXPECT_EQ(Rgb(shown, 0, i), 0u) << i;
    EXPECT_EQ(Rgb(shown, i, 0), 0u) << i;
    EXPECT_EQ(Rgb(shown, 383, i), 0u) << i;
    EXPECT_EQ(Rgb(shown, i, 383), 0u) << i;
  }
}

TEST_F(ViewGeometryForm, GridTogglesByMenuAndByButtonPerView) {
  TChildForm* other = Open("other.bin", std::vector<uint8_t>(4096, 0));
  TChildForm* view = Open("grid.bin", std::vector<uint8_t>(4096, 0));
  ASSERT_TRUE(other && view);
  // The toolbar button acts on the active view, so the view opened last must be the active one
  // before its clicks mean anything.
  ASSERT_EQ(MainForm->ActiveMDIChild(), view);
  // Samples the first vertical grid line at a height where no horizontal one passes. Using
  // CellWidth keeps the test valid after the zoom changes, and the image is black, so silver can
  // only be the grid.
  auto gridShown = [](TChildForm* v) { return Rgb(v->BackBuffer, v->CellWidth, 5) == kSilver; };
  ASSERT_TRUE(gridShown(view));

  view->Gridlines1->trigger();
  EXPECT_FALSE(view->Gridlines1->isChecked());
  EXPECT_FALSE(gridShown(view));
  QTest::mouseClick(MainForm->GridSpdBtn, Qt::LeftButton);
  EXPECT_TRUE(view->Gridlines1->isChecked());
  EXPECT_TRUE(gridShown(view));
  QTest::mouseClick(MainForm->GridSpdBtn, Qt::LeftButton);
  EXPECT_FALSE(view->Gridlines1->isChecked());
  ProcessEvents();
  EXPECT_NE(Rgb(view->grab().toImage(), view->CellWidth, 5), kSilver);
  // The other view keeps its own grid.
  EXPECT_TRUE(other->Gridlines1->isChecked());
  EXPECT_TRUE(gridShown(other));
  // A zoom change keeps the grid as it is.
  MainForm->ZoomOutSpdBtnClick();
  EXPECT_FALSE(gridShown(view));
}

TEST_F(ViewGeometryForm, SelectionInvertsItsCellsAndASecondDrawRestoresThem) {
  struct Case {
    int top, left, bottom, right;
    bool drawn;
  };
  const Case cases[] = {
      {1, 2, 3, 5, true},
      {0, 0, 16, 16, true},
      {15, 15, 16, 16, true},
      {3, 2, 3, 5, false},  // no rows
      {4, 2, 2, 5, false},  // bottom above top
  };
  TChildForm* view = Open("sel.bin", test::RandomBytes(0x10000, 8));
  ASSERT_NE(view, nullptr);
  // The reference picture has to be free of a selection, so it is hidden and the back buffer
  // rebuilt before the copy is taken.
  view->SelShown = false;
  view->FormPaint();
  const QImage before = view->BackBuffer.copy();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << "," << c.left << " - " << c.bottom << ","
                                    << c.right);
    view->SelTop = c.top;
    view->SelLeft = c.left;
    view->SelBottom = c.bottom;
    view->SelRight = c.right;
    view->SelShown = true;
    view->DrawSelection();
    const QRect cells(c.left * 24, c.top * 24, (c.right - c.left) * 24, (c.bottom - c.top) * 24);
    int wrong = 0;
    for (int y = 0; y < 384; ++y)
      for (int x = 0; x < 384; ++x) {
        const QRgb was = Rgb(before, x, y);
        // The drawn flag decides for the two empty cases, so the result does not hang on how QRect
        // treats a rectangle with no height or a negative one.
        const bool inside = c.drawn && cells.contains(x, y);
        wrong += Rgb(view->BackBuffer, x, y) != (inside ? was ^ 0xFFFFFFu : was);
      }
    EXPECT_EQ(wrong, 0);
    // Inverting twice gives the original colours back, so the same call also removes the
    // selection, provided the edges have not changed in between.
    view->DrawSelection();
    EXPECT_EQ(view->BackBuffer, before);
  }
}

TEST_F(ViewGeometryForm, PaintDrawsTheShownSelectionWithoutAccumulating) {
  TChildForm* view = Open("sel.bin", test::RandomBytes(0x10000, 9));
  ASSERT_NE(view, nullptr);
  view->SelShown = false;
  view->FormPaint();
  const QImage plain = view->BackBuffer.copy();
  view->SelTop = 2;
  view->SelLeft = 3;
  view->SelBottom = 4;
  view->SelRight = 4;
  view->SelShown = true;
  view->FormPaint();
  const QImage once = view->BackBuffer.copy();
  // A repaint must start from the plain page. If it inverted what was already in the back buffer,
  // this second call would cancel the selection.
  view->FormPaint();
  EXPECT_EQ(view->BackBuffer, once);
  EXPECT_EQ(Rgb(once, 3 * 24 + 5, 2 * 24 + 5), Rgb(plain, 3 * 24 + 5, 2 * 24 + 5) ^ 0xFFFFFFu);
  // Column 4 equals SelRight, which is exclusive, so the cell just right of the selection keeps
  // its colours.
  EXPECT_EQ(Rgb(once, 4 * 24 + 5, 2 * 24 + 5), Rgb(plain, 4 * 24 + 5, 2 * 24 + 5));
  ProcessEvents();
  EXPECT_EQ(Rgb(view->grab().toImage(), 3 * 24 + 5, 3 * 24 + 5),
            Rgb(plain, 3 * 24 + 5, 3 * 24 + 5) ^ 0xFFFFFFu);
}

TEST_F(ViewGeometryForm, PaintMatchesAPixelByPixelReference) {
  struct Case {
    size_t imageSize;
    int zoom;
    QSize asked;  // client size, snapped to whole cells
    bool grid;
    int pageDowns, byteSteps;
    QRect selection;  // tile columns and rows; empty: none shown
  };
  // Odd tile counts, leftover pixels and byte offsets off the tile grid are mixed on purpose with
  // each zoom. The 3000-byte image is shorter than its page of 20 * 20 * 8 = 3200 bytes, so Page
  // Down has nowhere to go.
  const Case cases[] = {
      {0x10000, 1, {9000, 700}, true, 2, 0, {}},              // 64 x 64 tiles
      {0x10000, 1, {13 * 8 + 16, 9 * 8}, false, 1, 3, {2, 1, 5, 4}},
      {0x10000, 2, {23 * 16 + 16, 17 * 16 + 9}, true, 3, 1, {0, 0, 23, 17}},
      {0x10000, 3, {400, 384}, false, 0, 5, {}},
      {0x10000, 3, {11 * 24 + 16, 19 * 24 + 20}, true, 1, 0, {10, 18, 1, 1}},
      {0x10000, 4, {13 * 32 + 16, 11 * 32 + 5}, true, 2, 7, {3, 2, 4, 6}},
      {0x10000, 4, {9 * 32 + 16, 8 * 32}, false, 0, 0, {0, 0, 9, 1}},
      {3000, 2, {20 * 16 + 16, 20 * 16}, true, 1, 0, {}},      // the page runs past the end
      {100, 4, {11 * 32 + 16, 9 * 32}, true, 0, 0, {1, 1, 2, 2}},
      {0, 3, {400, 384}, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.imageSize << " bytes, zoom " << c.zoom << ", asked "
                                    << c.asked.width() << " x " << c.asked.height()
                                    << (c.grid ? ", grid" : ""));
    TChildForm* view = Open("page.bin", test::RandomBytes(c.imageSize, uint32_t(c.zoom * 7 + c.pageDowns)));
    ASSERT_NE(view, nullptr);
    view->N4x1Click(view->SizeItems[size_t(c.zoom - 1)]);
    ResizeClient(view, c.asked.width(), c.asked.height());
    // A new view has its grid on, so a single trigger turns it off.
    if (!c.grid) view->Gridlines1->trigger();
    for (int i = 0; i < c.pageDowns; ++i) QTest::keyClick(view, Qt::Key_PageDown);
    for (int i = 0; i < c.byteSteps; ++i) QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
    if (!c.selection.isEmpty()) {
      view->SelLeft = c.selection.left();
      view->SelTop = c.selection.top();
      // The edge is left plus width because QRect::right() gives the last column inside, one less
      // than the exclusive edge the view uses.
      view->SelRight = c.selection.left() + c.selection.width();
      view->SelBottom = c.selection.top() + c.selection.height();
      view->SelShown = true;
      // Writing the fields directly paints nothing, so the back buffer is rebuilt here to include
      // the selection.
      view->FormPaint();
    }
    ProcessEvents();
    // The reference reads the offset the view has reached, so this test checks the picture at that
    // offset and not how far the keys moved it.
    const QImage expected = ReferencePage(view);
    EXPECT_EQ(Differences(view->BackBuffer, expected), 0);
    EXPECT_EQ(Differences(OnScreen(view, view->BackBuffer.rect()), expected), 0);
    view->RequestClose();
    ProcessEvents();
  }
}

TEST_F(ViewGeometryForm, APartOfTheViewIsRepaintedFromTheBackBufferAlone) {
  TChildForm* view = Open("part.bin", test::RandomBytes(0x10000, 21));
  ASSERT_NE(view, nullptr);
  ProcessEvents();
  ProcessEvents();  // the window's activation arrives a turn later and repaints it whole
  const QImage shown = view->BackBuffer.copy();
  // The back buffer changes without a paint request: only the asked part follows.
  view->BackBuffer.fill(qRgb(10, 20, 30));
  const QRect part(30, 40, 50, 60);
  view->update(part);
  ProcessEvents();
  const QImage screen = OnScreen(view, view->BackBuffer.rect());
  int wrong = 0;
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x)
      wrong += Rgb(screen, x, y) != (part.contains(x, y) ? 0x0A141Eu : Rgb(shown, x, y));
  EXPECT_EQ(wrong, 0);
}

TEST_F(ViewGeometryForm, ViewNotYetLaidOutShowsBlack) {
  // The view is built directly, without Open, so painting has to cope with having neither an image
  // nor a buffer to copy from.
  TChildForm view;  // no image, no back buffer
  view.resize(120, 80);
  const QImage shown = view.grab().toImage();
  int wrong = 0;
  // The rightmost 16 columns are left out because the scroll bar occupies them.
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width() - 16; ++x) wrong += Rgb(shown, x, y) != 0u;
  EXPECT_EQ(wrong, 0);
}

TEST_F(ViewGeometryForm, ScrollBarShowsItsHandleWhereItIsAfterEveryMove) {
  TChildForm* view = Open("bar.bin", test::RandomBytes(0x10000, 22));
  ASSERT_NE(view, nullptr);
  ProcessEvents();
  const auto matches = [&] {
    ProcessEvents();
    const QImage whole = view->ScrollBar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The result is a count of differing pixels, so 0 means a match. The bar drawn afresh as a
    // whole is compared with what the partial repaints left on screen.
    return Differences(OnScreen(view->ScrollBar, view->ScrollBar->rect()), whole);
  };
  // The order gives each key room to move: Page Up follows End, and the single-byte step follows
  // Home. A key that moved nothing would leave the handle in place and prove nothing.
  const std::pair<Qt::Key, Qt::KeyboardModifiers> moves[] = {
      {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_PageDown, Qt::NoModifier},
      {Qt::Key_Down, Qt::NoModifier},     {Qt::Key_End, Qt::NoModifier},
      {Qt::Key_PageUp, Qt::NoModifier},   {Qt::Key_Home, Qt::NoModifier},
      {Qt::Key_Right, Qt::ControlModifier}};
  int step = 0;
  for (const auto& [key, modifiers] : moves) {
    SCOPED_TRACE(step++);
    const int32_t before = view->Offset;
    QTest::keyClick(view, key, modifiers);
    EXPECT_NE(view->Offset, before);
    EXPECT_EQ(matches(), 0);
  }
  // Several moves before one paint, and a change of range and steps.
  for (int i = 0; i < 5; ++i) QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(matches(), 0);
  // The page grows from 2048 to 8192 bytes, so the handle's length and its range change without a
  // scroll key.
  view->FormatItems[tfSNES]->trigger();
  EXPECT_EQ(matches(), 0);
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(matches(), 0);
}

TEST_F(ViewGeometryForm, ScrollBarIsShownWholeAfterTheViewGrowsOrShrinks) {
  TChildForm* view = Open("grow.bin", test::RandomBytes(0x40000, 23));
  ASSERT_NE(view, nullptr);
  ProcessEvents();
  const auto wrong = [&] {
    ProcessEvents();
    const QImage whole = view->ScrollBar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return Differences(OnScreen(view->ScrollBar, view->ScrollBar->rect()), whole);
  };
  // Each change of size moves the bar; the page steps after it repaint only its handle.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"zoom in", [&] { MainForm->ZoomInSpdBtnClick(); }},
      {"zoom out twice", [&] { MainForm->ZoomOutSpdBtnClick(); MainForm->ZoomOutSpdBtnClick(); }},
      {"taller and wider", [&] { ResizeClient(view, 40 * 16 + 16, 30 * 16); }},
      {"smaller", [&] { ResizeClient(view, 10 * 16 + 16, 9 * 16); }},
      {"zoom 4", [&] { view->N4x1Click(view->SizeItems[3]); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    EXPECT_EQ(wrong(), 0);
    // The image leaves room for all ten page steps: even at the largest page here, 40 x 30 tiles
    // or 9600 bytes, they come to 96,000 of 262,144 bytes.
    for (int i = 0; i < 2; ++i) QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(wrong(), 0);
  }
}

}  // namespace
}  // namespace vorbelle
