/*
 * Holds the state the windows share and carries changes of image bytes between them as signals. A
 * block's old bytes are kept before it is written; undoing it sends them through RestoreRuns into
 * Write, which announces the range before and after the copy. Closing a view drops the pointers
 * held to it here.
 */
#include "workspace/workspace.h"

#include <algorithm>
#include <cstring>
#include <new>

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
  // The first instance alive becomes the global one; a later one leaves it alone, and the
  // destructor clears it only for its own instance.
  if (!Workspace) Workspace = this;
}

TWorkspace::~TWorkspace() {
  if (Workspace == this) Workspace = nullptr;
}

void TWorkspace::SetActiveView(TPaletteTarget* target) {
  if (target == activeView_) return;
  // Stored before the signal, so a slot that asks ActiveView() already gets the new target.
  activeView_ = target;
  emit ActiveViewChanged(target);
}

void TWorkspace::ClipboardWritten(bool full) {
  // Once set, the flag stays set here: a later write with full false does not clear it.
  ClipFull = ClipFull || full;
  emit ClipboardChanged();
}

void TWorkspace::SetDragSource(TOpenImage* view, int32_t offset, TTileFormat f) {
  DragView = view;
  DragOffset = offset;
  SetDecodeFormat(DragTile, f);
}

bool TWorkspace::DecodeDragTile() {
  // The offset was stored unchecked, so it is tested at each decode: with 32-byte tiles in a
  // 0x8000-byte image, 0x7FE0 is the last that passes.
  if (!DragView || !DragView->HoldsTile(DragOffset, DragTile.BytesPerTile)) return false;
  DecodeTiles(DragView->RomData + DragOffset, DragTile);
  return true;
}

void TWorkspace::KeepDropUndo(TOpenImage* view, int32_t offset, int32_t length) {
  // A negative length becomes an empty run, which KeepBlockUndo refuses after it has dropped the
  // previous undo.
  const ByteRange run{offset, int64_t(offset) + std::max(length, 0)};
  KeepBlockUndo(view, {&run, 1});
}

bool TWorkspace::KeepBlockUndo(TOpenImage* view, std::span<const ByteRange> runs) {
  // A block that writes nothing leaves the last one's undo as it was.
  if (!view || runs.empty()) return false;
  EndDropUndo();
  size_t total = 0;
  for (const ByteRange& r : runs) {
    if (r.Begin >= r.End || !view->HoldsTile(r.Begin, r.End - r.Begin)) return false;
    total += size_t(r.End - r.Begin);
  }
  try {
    // Reserving here keeps the later inserts from reallocating, so running out of memory is met
    // before any undo state is filled in.
    DropUndoBytes.reserve(total);
    DropUndoRuns.assign(runs.begin(), runs.end());
  } catch (const std::bad_alloc&) {
    EndDropUndo();
    return false;
  }
  for (const ByteRange& r : runs)
    DropUndoBytes.insert(DropUndoBytes.end(), view->RomData + r.Begin, view->RomData + r.End);
  DropUndoView = view;
  DropUndoOffset = int32_t(runs.front().Begin);
  // Measured from the first run to the last, so runs must come in ascending order: [64, 96) and
  // [128, 160) give length 96, though 64 bytes are kept.
  DropUndoLength = int32_t(runs.back().End - runs.front().Begin);
  DropUndoValid = true;
  return true;
}

bool TWorkspace::UndoLastBlock() {
  if (!DropUndoValid) return false;
  DropUndoValid = false;
  // Announced like every write: the view, the arranger's cells and the tile
  // editor show the restored bytes.
  RestoreRuns(DropUndoView, DropUndoRuns, DropUndoBytes);
  // Only now may the buffers go, since RestoreRuns reads them through spans.
  EndDropUndo();
  return true;
}

void TWorkspace::EndDropUndo() {
  DropUndoValid = false;
  DropUndoLength = 0;
  // A block's bytes can be many: they go with the chance to restore them.
  std::vector<ByteRange>().swap(DropUndoRuns);
  std::vector<uint8_t>().swap(DropUndoBytes);
}

bool TWorkspace::Clip(const TOpenImage* view, int64_t& begin, int64_t& end) {
  if (!view) return false;
  begin = std::max<int64_t>(begin, 0);
  end = std::min<int64_t>(end, view->RomSize);
  return begin < end;
}

void TWorkspace::Write(TOpenImage* view, int64_t begin, int64_t end, const std::function<void()>& write) {
  // The callback is not told the clipped range and must keep inside the image itself; it does not
  // run at all when nothing is left after clipping.
  if (!Clip(view, begin, end)) return;
  emit BytesAboutToChange(view, begin, end);
  write();
  emit TileBytesChanged(view, begin, end, TByteChange::Edit);
}

void TWorkspace::BytesReplaced(TOpenImage* view) {
  int64_t begin = 0, end = view ? view->RomSize : 0;
  if (Clip(view, begin, end)) emit TileBytesChanged(view, begin, end, TByteChange::FileReadAgain);
}

void TWorkspace::RestoreBytes(TOpenImage* view, int64_t offset, std::span<const uint8_t> old) {
  const ByteRange run{offset, offset + int64_t(old.size())};
  RestoreRuns(view, {&run, 1}, old);
}

void TWorkspace::RestoreRuns(TOpenImage* view, std::span<const ByteRange> runs,
                             std::span<const uint8_t> old) {
  if (!view || runs.empty()) return;
  size_t total = 0;
  for (const ByteRange& r : runs) {
    // Every run is checked before any byte is written, so one bad run or a wrong total leaves the
    // whole image untouched.
    if (r.Begin > r.End || !view->HoldsTile(r.Begin, r.End - r.Begin)) return;
    total += size_t(r.End - r.Begin);
  }
  if (total != old.size()) return;
  // These starting values form an empty range, so if all runs are empty Write returns without a
  // signal.
  int64_t begin = view->RomSize, end = 0;
  for (const ByteRange& r : runs)
    if (r.End > r.Begin) {
      begin = std::min(begin, r.Begin);
      end = std::max(end, r.End);
    }
  Write(view, begin, end, [&] {
    const uint8_t* from = old.data();
    for (const ByteRange& r : runs) {
      const size_t length = size_t(r.End - r.Begin);
      if (length == 0) continue;
      uint8_t* at = view->RomData + r.Begin;
      if (std::memcmp(at, from, length) != 0) view->Modified = true;
      std::memcpy(at, from, length);
      from += length;
    }
  });
}

void TWorkspace::CloseView(TOpenImage* view) {
  // Sent first, while the drag source, the undo and the active view are still in place for the
  // slots to read.
  emit ViewClosing(view);
  if (DragView == view) DragView = nullptr;
  if (DropUndoView == view) {
    DropUndoView = nullptr;
    EndDropUndo();
  }
  if (activeView_ == view) SetActiveView(nullptr);
}

}  // namespace vorbelle
