// Single tiles dragged from a ROM view and dropped onto one, the undo of the
// last drop, and the arranger commands of the view's Edit menu.

#include <cstring>

#include "arranger/clip_form.h"
#include "arranger/tile_drag_ui.h"
#include "codec/encode.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {

void TChildForm::StartTileDrag(int x, int y, Qt::MouseButton button) {
  if (!CurrentTile) return;
  Workspace->DropUndoValid = false;  // a new pick ends the chance to undo the last drop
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
  EncodeTiles(ws.DragTile, RomData + o);
  Modified = true;
  ws.TilesWritten(this, o, o + BytesPerTile);
}

void TChildForm::Undodrop1Click() {
  TWorkspace& ws = *Workspace;
  if (!ws.DropUndoValid) return;
  ws.DropUndoValid = false;
  // Announced like every write: the view, the arranger's cells and the tile
  // editor show the restored tile.
  ws.RestoreBytes(ws.DropUndoView, ws.DropUndoOffset,
                  {ws.DropUndoBytes.data(), size_t(ws.DropUndoLength)});
}

void TChildForm::ClearArranger1Click() { ClipForm->ClearCells(); }

}  // namespace vorbelle
