// The mouse on a ROM view: a press other than the right button picks the tile
// under it for the tile editor.

#include <QMouseEvent>

#include "editor/edit_form.h"
#include "view/child_form.h"

namespace vorbelle {

void TChildForm::FormMouseDown(Qt::MouseButton button, TShiftState, int x, int y) {
  if (button == Qt::RightButton || CellWidth <= 0 || CellHeight <= 0) return;
  if (x < 0 || y < 0 || x >= Cols * CellWidth || y >= Rows * CellHeight) return;
  SelShown = false;
  const int c = x / CellWidth;
  const int r = y / CellHeight;
  const int64_t offset = int64_t(Offset) + int64_t(r) * BytesPerRow + int64_t(c) * BytesPerTile;
  if (offset + BytesPerTile > RomSize) return;  // not wholly inside the image
  CurrentTile = int32_t(offset);
  EditForm->LoadTile(this, int32_t(offset), TileFormat, TilePixels{&TileBitmap, c, r}, TileBitmap);
}

void TChildForm::FormMouseMove(TShiftState, int, int) {}

void TChildForm::FormMouseUp(Qt::MouseButton, TShiftState, int, int) {}

void TChildForm::mousePressEvent(QMouseEvent* event) {
  setFocus();
  const QPoint p = event->position().toPoint();
  FormMouseDown(event->button(), ShiftState(*event), p.x(),
                p.y());
}

void TChildForm::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  FormMouseMove(ShiftState(*event), p.x(), p.y());
}

void TChildForm::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  FormMouseUp(event->button(), ShiftState(*event), p.x(),
              p.y());
}

}  // namespace vorbelle
