// The drag state that the views and the arranger share: the last picked tile
// and the undo of the last drop onto a view, both held by the main window.

#include "codec/decode.h"
#include "shell/main_form.h"
#include "view/child_form.h"

namespace vorbelle {

void TMainForm::SetDragSource(TChildForm* view, int32_t offset, TTileFormat f) {
  DragView = view;
  DragOffset = offset;
  SetDecodeFormat(DragTile, f);
}

bool TMainForm::DecodeDragTile() {
  if (!DragView || int64_t(DragOffset) + DragTile.BytesPerTile > DragView->RomSize) return false;
  DecodeTiles(DragView->RomData + DragOffset, DragTile);
  return true;
}

void TMainForm::ForgetDragView(const TChildForm* view) {
  if (DragView == view) DragView = nullptr;
  if (DropUndoView == view) {
    DropUndoView = nullptr;
    DropUndoValid = false;
  }
}

}  // namespace vorbelle
