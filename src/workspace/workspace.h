#pragma once
// TWorkspace: the one owner of what the windows share, and the one announced
// road for every change of an open image's bytes.
//
// It holds the window the tool windows serve (ActiveView), the tile clipboard,
// the single-tile drag and the undo of the last block written onto a view (a
// drop, a placed paste or picture, a revert). A window writes image bytes
// only through Write (or RestoreBytes, which writes too): the view hears
// BytesAboutToChange while its bytes are still as they were, and every window
// that shows them hears TileBytesChanged once they are written; nobody keeps a
// copy of another window's state, so no order of activation, press or write
// can leave a stale one. Knows no widgets.

#include <QObject>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "codec/image_blocks.h"
#include "codec/tile_bitmap.h"
#include "workspace/open_image.h"
#include "workspace/palette_target.h"

namespace vorbelle {

// Why bytes of an image changed: an edit, or its file read again, which is no
// edit (nothing to journal, nothing differs from the file).
enum class TByteChange { Edit, FileReadAgain };

class TWorkspace : public QObject {
  Q_OBJECT
 public:
  TWorkspace();
  ~TWorkspace() override;

  // --- the window the tool windows serve ---
  TPaletteTarget* ActiveView() const { return activeView_; }
  // Makes a window (or none) the one the tool windows serve.
  void SetActiveView(TPaletteTarget* target);

  // --- the tile clipboard, shared by all views and kept when they close ---
  TTileBitmap ClipTiles;
  bool ClipFull = false;
  // ClipTiles has been rewritten; `full` when Paste may now place it.
  void ClipboardWritten(bool full);

  // --- the single-tile drag: the last picked tile, by view and offset ---
  TOpenImage* DragView = nullptr;  // none until the first pick
  int32_t DragOffset = 0;
  TTileBitmap DragTile;  // Format, BitsPerPixel, BytesPerTile: the drag source's
  // Makes the tile at offset of the view, read in format f, the drag source.
  void SetDragSource(TOpenImage* view, int32_t offset, TTileFormat f);
  // Decodes the drag source's bytes as they are now into DragTile; false
  // when there is no source or its tile no longer lies inside its image.
  bool DecodeDragTile();

  // --- the one-level undo of the last block written onto a view ---
  // A drop, a placed paste or picture and a revert of a selection each keep
  // the bytes they overwrite, however many, as the one undo ("&Αναίρεση");
  // the last of them wins.
  TOpenImage* DropUndoView = nullptr;
  int32_t DropUndoOffset = 0;  // the first byte it restores
  int32_t DropUndoLength = 0;  // from there to the end of the last byte it restores
  std::vector<ByteRange> DropUndoRuns;  // the bytes it restores, in runs of whole tiles
  std::vector<uint8_t> DropUndoBytes;   // their bytes before the write, run after run
  bool DropUndoValid = false;
  // Keeps the bytes a drop is about to overwrite, as the undo of that drop.
  void KeepDropUndo(TOpenImage* view, int32_t offset, int32_t length);
  // Keeps the bytes of the runs a block is about to overwrite, as its undo;
  // false, with no undo kept, when a run does not lie inside the image or
  // there is no memory for its bytes, and false with the last undo left as
  // it was when there are no runs (nothing will be written).
  bool KeepBlockUndo(TOpenImage* view, std::span<const ByteRange> runs);
  // Writes the kept bytes back, announced, and ends the undo; false when there was none.
  bool UndoLastBlock();
  // The chance to undo the last block ends, and its bytes go.
  void EndDropUndo();

  // --- the road for image bytes ---
  // Writes bytes [begin, end) of the view's image with `write`, which touches
  // no byte outside them: announced before, clipped to the image, while the
  // bytes are still the old ones, and after. Every writer of image bytes
  // writes through it.
  void Write(TOpenImage* view, int64_t begin, int64_t end, const std::function<void()>& write);
  // The view's image holds other bytes as a whole (read again from its file):
  // no edit, so announced only after, as a change of every byte of that kind.
  void BytesReplaced(TOpenImage* view);
  // Puts old bytes back at offset, as an undo does, and announces them. It
  // never clears Modified, and sets it when the bytes change (after a save,
  // closing must ask again). Nothing when they do not lie inside the image.
  void RestoreBytes(TOpenImage* view, int64_t offset, std::span<const uint8_t> old);
  // The same for runs of bytes, one after another in old, announced as one
  // write of the bytes they span.
  void RestoreRuns(TOpenImage* view, std::span<const ByteRange> runs, std::span<const uint8_t> old);

  // --- the end of a view ---
  // Announces that the view goes away, then forgets it: it no longer serves,
  // is no drag source and keeps no drop undo.
  void CloseView(TOpenImage* view);

 signals:
  void ActiveViewChanged(TPaletteTarget* target);
  // Bytes [begin, end) of the view's image are about to be written; they are still the old ones.
  void BytesAboutToChange(TOpenImage* view, int64_t begin, int64_t end);
  // Bytes [begin, end) of the view's image have been written.
  void TileBytesChanged(TOpenImage* view, int64_t begin, int64_t end, TByteChange change);
  void ViewClosing(TOpenImage* view);
  void ClipboardChanged();

 private:
  TPaletteTarget* activeView_ = nullptr;
  // [begin, end) clipped to the view's image; false when nothing of it is left.
  static bool Clip(const TOpenImage* view, int64_t& begin, int64_t& end);
};

extern TWorkspace* Workspace;

}  // namespace vorbelle
