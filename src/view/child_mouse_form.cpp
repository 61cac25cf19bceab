// The mouse on a ROM view. A press first writes a waiting pasted block and
// takes the highlight of the selection away; then the right button starts a
// new selection, and any other button picks the tile under it for the tile
// editor (where the arranger's drag starts too).

#include <QMouseEvent>

#include "editor/edit_form.h"
#include "view/child_form.h"

namespace vorbelle {

void TChildForm::FormMouseDown(Qt::MouseButton button, TShiftState, int x, int y) {
  if (Placing) CommitPaste();
  if (SelShown) {
    DrawSelection();
    ShowCells(Selection());
  }
  if (CellWidth <= 0 || CellHeight <= 0) return;  // not laid out yet
  if (button == Qt::RightButton) {
    SelAnchorCol = ClampIntoArea(x, BackBuffer.width()) / CellWidth;
    SelAnchorRow = ClampIntoArea(y, BackBuffer.height()) / CellHeight;
    Selecting = true;
    SetSelection(SpanningCells(SelAnchorCol, SelAnchorRow, SelAnchorCol, SelAnchorRow));
    DrawSelection();
    ShowCells(Selection());
    SelShown = true;
    return;
  }
  DropSelection();
  if (!PickTile(x, y)) return;
  // A drag of the picked tile starts from here.
}

bool TChildForm::PickTile(int x, int y) {
  if (x < 0 || y < 0 || x >= Cols * CellWidth || y >= Rows * CellHeight) return false;
  const int c = x / CellWidth;
  const int r = y / CellHeight;
  const int64_t offset = int64_t(Offset) + int64_t(r) * BytesPerRow + int64_t(c) * BytesPerTile;
  if (offset + BytesPerTile > RomSize) return false;  // not wholly inside the image
  CurrentTile = int32_t(offset);
  EditForm->LoadTile(this, int32_t(offset), TileFormat, TilePixels{&TileBitmap, c, r}, TileBitmap);
  return true;
}

void TChildForm::FormMouseMove(TShiftState, int x, int y) {
  // The tile area ends where the scroll bar begins.
  x = ClampIntoArea(x, BackBuffer.width());
  y = ClampIntoArea(y, BackBuffer.height());
  if (!Selecting || CellWidth <= 0 || CellHeight <= 0) return;
  const CellRect before = Selection();
  const CellRect after = SpanningCells(SelAnchorCol, SelAnchorRow, x / CellWidth, y / CellHeight);
  if (after == before) return;
  DrawSelection();
  SetSelection(after);
  DrawSelection();
  ShowCells(CoveringCells(before, after));
}

void TChildForm::FormMouseUp(Qt::MouseButton button, TShiftState, int, int) {
  if (button == Qt::RightButton) Selecting = false;
}

void TChildForm::mousePressEvent(QMouseEvent* event) {
  setFocus();
  const QPoint p = event->position().toPoint();
  FormMouseDown(event->button(), ShiftState(*event), p.x(), p.y());
}

void TChildForm::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  FormMouseMove(ShiftState(*event), p.x(), p.y());
}

void TChildForm::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  FormMouseUp(event->button(), ShiftState(*event), p.x(), p.y());
}

}  // namespace vorbelle
