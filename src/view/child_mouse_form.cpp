// The mouse on a ROM view. A press first writes a waiting pasted block and
// takes the highlight of the selection away; then the right button starts a
// new selection, and any other button picks the tile under it for the tile
// editor and as the source of a drag.

#include <QMouseEvent>

#include "editor/edit_form.h"
#include "shell/main_form.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {

void TChildForm::FormMouseDown(Qt::MouseButton button, TShiftState, int x, int y) {
  // A press that writes a waiting block can be taken back: its own pick keeps that undo.
  const bool placed = Placing && CommitPaste();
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
  EndSelection();
  if (PickTile(x, y)) StartTileDrag(x, y, button, placed);
}

std::optional<int32_t> TChildForm::TileAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= Cols * CellWidth || y >= Rows * CellHeight) return std::nullopt;
  const int64_t offset = CellOffset(x / CellWidth, y / CellHeight);
  if (!HoldsTile(offset, BytesPerTile)) return std::nullopt;  // not wholly inside the image
  return int32_t(offset);
}

bool TChildForm::PickTile(int x, int y) {
  const std::optional<int32_t> offset = TileAt(x, y);
  if (!offset) return false;
  CurrentTile = *offset;
  EditForm->LoadTile(this, *offset, TileFormat, TilePixels{&TileBitmap, x / CellWidth, y / CellHeight},
                     TileBitmap);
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
  // A press serves the view as its activation would, also where the window
  // system activates nothing: with one image open there is no other view to
  // activate after the arranger took the tool windows. It brings back a tool
  // window that a window manager closed, too.
  if (Workspace->ActiveView() != this && OnActivateSet)
    FormActivate();
  else
    MainForm->ShowToolWindows();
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
