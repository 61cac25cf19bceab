// Single tiles dragged from a ROM view and dropped onto one, the undo of the
// last drop, and the arranger commands of the view's Edit menu.

#include <cstring>

#include "arranger/clip_form.h"
#include "arranger/drag_label_widget.h"
#include "codec/encode.h"
#include "editor/edit_form.h"
#include "shell/main_form.h"
#include "view/child_form.h"

namespace vorbelle {

void TChildForm::StartTileDrag(int x, int y) {
  if (!CurrentTile) return;
  MainForm->DropUndoValid = false;  // a new pick ends the chance to undo the last drop
  MainForm->SetDragSource(this, *CurrentTile, TileFormat);
  DragLabel->BeginDrag({x, y});
}

bool TChildForm::FormDragOver(int, int) { return true; }

void TChildForm::FormDragDrop(int x, int y) {
  // Beside the tiles, or a tile that runs past the end: nothing is written.
  const std::optional<int32_t> target = TileAt(x, y);
  if (!target) return;
  TMainForm& main = *MainForm;
  if (!main.DecodeDragTile()) return;  // read from the source's bytes as they are now
  const int32_t o = *target;
  main.DropUndoView = this;
  main.DropUndoOffset = o;
  main.DropUndoLength = BytesPerTile;
  std::memcpy(main.DropUndoBytes.data(), RomData + o, size_t(BytesPerTile));
  main.DropUndoValid = true;
  // Through the colour indexes into this view's format: a shallower format
  // keeps their low bits.
  SetEncodeFormat(main.DragTile, TileFormat);
  EncodeTiles(main.DragTile, RomData + o);
  Modified = true;
  EditForm->TileBytesWritten(this, o, o + BytesPerTile);
  DecodePage();
  FormPaint();
}

void TChildForm::Undodrop1Click() {
  TMainForm& main = *MainForm;
  if (!main.DropUndoValid) return;
  main.DropUndoValid = false;
  TChildForm* target = main.DropUndoView;
  const int32_t o = main.DropUndoOffset;
  const int32_t length = main.DropUndoLength;
  if (!target || int64_t(o) + length > target->RomSize) return;
  target->RestoreBytes(o, {main.DropUndoBytes.data(), size_t(length)});
  // The arranger's cells stay as they are. The editor shows the
  // restored pixels only when its own tile was overwritten, so that its next
  // stroke does not write the drop back.
  EditForm->TileBytesWritten(target, o, o + length);
}

void TChildForm::ClearArranger1Click() { ClipForm->ClearCells(); }

}  // namespace vorbelle
