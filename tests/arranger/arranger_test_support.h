#pragma once
// Helpers of the arranger and drag-and-drop tests: points of cells and tiles
// decoded on their own.

#include <QApplication>
#include <QScreen>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWindow>
#include <vector>

#include "arranger/clip_form.h"
#include "codec/codec_test_support.h"
#include "shell/main_form.h"
#include "support/real_mouse.h"
#include "view/child_form.h"

namespace vorbelle::test {

// The shape of the cursor the application shows over everything, if any.
inline std::optional<Qt::CursorShape> OverrideCursor() {
  if (const QCursor* c = QApplication::overrideCursor()) return c->shape();
  return std::nullopt;
}

// The middle of cell (c, r) of the arranger.
inline QPoint ArrangerCell(int c, int r) {
  return {c * ArrangerCellSize + ArrangerCellSize / 2, r * ArrangerCellSize + ArrangerCellSize / 2};
}

// Byte offset of page cell (c, r) of a view.
inline int32_t OffsetOf(const TChildForm* v, int c, int r) {
  return v->Offset + r * v->BytesPerRow + c * v->BytesPerTile;
}

inline std::vector<uint8_t> BytesAt(const TChildForm* v, int32_t offset, int32_t count) {
  return {v->RomData + offset, v->RomData + offset + count};
}

// The 64 colour indexes of the tile at offset of a view read in format f.
inline std::vector<uint8_t> TileIndexes(const TChildForm* v, int32_t offset, TTileFormat f) {
  TTileBitmap one = MakeTileBitmap(1, 1, f);
  DecodeCell(v->RomData + offset, one, 0, 0);
  return CellPixels(one, 0, 0);
}

// Pixels shown in palette row `row` of a depth: the row's bits above the index.
inline std::vector<uint8_t> InRow(std::vector<uint8_t> pixels, int row, int bpp) {
  for (uint8_t& p : pixels) p = uint8_t(p | (row << bpp));
  return pixels;
}

inline std::vector<uint8_t> LowBits(std::vector<uint8_t> pixels, int bpp) {
  for (uint8_t& p : pixels) p = uint8_t(p & ((1 << bpp) - 1));
  return pixels;
}

// The 256 entries of a bitmap's colour table, as colours.
inline std::vector<QRgb> ColourTable(const TTileBitmap& b) {
  std::vector<QRgb> out;
  for (const RgbQuad& q : b.Info.bmiColors) out.push_back(qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue));
  return out;
}

// Whether a cell shows the tile that starts at that offset of the view.
inline bool Shows(const TArrangerCell& cell, const TOpenImage* view, int32_t offset) {
  return !cell.Empty() && cell.View == view && cell.Offset == offset;
}

inline std::vector<uint8_t> ArrangerPixels(int c, int r) {
  return CellPixels(ClipForm->TileBitmap, c, r);
}

// Shows a view at 2x and moves its window to a place of the MDI area.
// The offscreen screen is 800 x 600, and nothing beyond it is under the
// cursor: two such views fit side by side, left of the tool windows.
inline void Place(TChildForm* v, QPoint at) {
  v->N4x1Click(v->SizeItems[1]);
  MainForm->SubWindowOf(v)->move(at);
}
inline constexpr QPoint LeftPlace{0, 0};
inline constexpr QPoint RightPlace{280, 0};

// Whether a point of a widget is on the screen, where the cursor can be.
inline bool OnScreen(const QWidget* w, QPoint p) {
  return QApplication::primaryScreen()->geometry().contains(w->mapToGlobal(p));
}

}  // namespace vorbelle::test
