#include "workspace/workspace.h"

#include <algorithm>
#include <cstring>

#include "codec/decode.h"

namespace vorbelle {

TWorkspace* Workspace = nullptr;

TWorkspace::TWorkspace() {
  DragTile.TileWidth = DragTile.TileHeight = 8;
  DragTile.ColCount = DragTile.RowCount = 1;
  CreateTileDib(DragTile);
  DragTile.SrcRow = DragTile.SrcCol = 0;
  DragTile.EncodeSkipTiles = 0;
  DragTile.EncodeCols = DragTile.EncodeRows = 1;
  DragTile.DestRow = DragTile.DestCol = 0;
  DragTile.SkipTiles = 0;
  DragTile.DecodeCols = DragTile.DecodeRows = 1;
  if (!Workspace) Workspace = this;
}

TWorkspace::~TWorkspace() {
  if (Workspace == this) Workspace = nullptr;
}

void TWorkspace::SetActiveView(TPaletteTarget* target) {
  if (target == activeView_) return;
  activeView_ = target;
  emit ActiveViewChanged(target);
}

void TWorkspace::ClipboardWritten(bool full) {
  ClipFull = ClipFull || full;
  emit ClipboardChanged();
}

void TWorkspace::SetDragSource(TOpenImage* view, int32_t offset, TTileFormat f) {
  DragView = view;
  DragOffset = offset;
  SetDecodeFormat(DragTile, f);
}

bool TWorkspace::DecodeDragTile() {
  if (!DragView || !DragView->HoldsTile(DragOffset, DragTile.BytesPerTile)) return false;
  DecodeTiles(DragView->RomData + DragOffset, DragTile);
  return true;
}

void TWorkspace::KeepDropUndo(TOpenImage* view, int32_t offset, int32_t length) {
  length = std::clamp(length, 0, int32_t(DropUndoBytes.size()));
  if (!view->HoldsTile(offset, length)) return;
  DropUndoView = view;
  DropUndoOffset = offset;
  DropUndoLength = length;
  std::memcpy(DropUndoBytes.data(), view->RomData + offset, size_t(length));
  DropUndoValid = true;
}

void TWorkspace::TilesWritten(TOpenImage* view, int64_t begin, int64_t end) {
  if (!view) return;
  begin = std::max<int64_t>(begin, 0);
  end = std::min<int64_t>(end, view->RomSize);
  if (begin >= end) return;
  emit TileBytesChanged(view, begin, end);
}

void TWorkspace::RestoreBytes(TOpenImage* view, int64_t offset, std::span<const uint8_t> old) {
  if (!view || !view->HoldsTile(offset, int64_t(old.size()))) return;
  uint8_t* at = view->RomData + offset;
  if (std::memcmp(at, old.data(), old.size()) != 0) view->Modified = true;
  std::memcpy(at, old.data(), old.size());
  TilesWritten(view, offset, offset + int64_t(old.size()));
}

void TWorkspace::CloseView(TOpenImage* view) {
  emit ViewClosing(view);
  if (DragView == view) DragView = nullptr;
  if (DropUndoView == view) {
    DropUndoView = nullptr;
    DropUndoValid = false;
  }
  if (activeView_ == view) SetActiveView(nullptr);
}

}  // namespace vorbelle
