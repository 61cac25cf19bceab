// Single tiles dragged from a ROM view and dropped onto one, the undo of the
// last drop (or placed block, or revert), and the arranger commands of the
// view's Edit menu.

#include <cstring>

#include "arranger/clip_form.h"
#include "arranger/tile_drag_ui.h"
#include "codec/encode.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {

void TChildForm::StartTileDrag(int x, int y, Qt::MouseButton button, bool pressPlacedBlock) {
  if (!CurrentTile) return;
  // A new pick ends the chance to undo the last drop or block, but for the
  // block this very press placed.
  if (!pressPlacedBlock) Workspace->EndDropUndo();
  Workspace->SetDragSource(this, *CurrentTile, TileFormat);
  TileDrag->BeginDrag({x, y}, button);
}

// A view whose close was accepted takes nothing while its deletion waits.
bool TChildForm::FormDragOver(int, int) { return !Released(); }

void TChildForm::FormDragDrop(int x, int y) {
  // Beside the tiles, or a tile that runs past the end: nothing is written.
  const std::optional<int32_t> target = TileAt(x, y);
  if (!target) return;
  TWorkspace& ws = *Workspace;
  if (!ws.DecodeDragTile()) return;  // read from the source's bytes as they are now
  const int32_t o = *target;
  ws.KeepDropUndo(this, o, BytesPerTile);
  // Through the colour indexes into this view's format: a shallower format
  // keeps their low bits.
  SetEncodeFormat(ws.DragTile, TileFormat);
  Modified = true;
  ws.Write(this, o, o + BytesPerTile, [&] { EncodeTiles(ws.DragTile, RomData + o); });
}

void TChildForm::Undodrop1Click() {
  // The last drop, placed block or revert, whichever came last; announced like
  // every write, so the views, the arranger's cells and the editor show it.
  Workspace->UndoLastBlock();
}

void TChildForm::ClearArranger1Click() { ClipForm->ClearCells(); }

}  // namespace vorbelle
