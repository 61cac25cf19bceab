#pragma once
// TWorkspace: the one owner of what the windows share, and the one announced
// road for every change of an open image's bytes.
//
// It holds the window the tool windows serve (ActiveView), the tile clipboard,
// the single-tile drag and the undo of the last drop. A window that writes
// image bytes calls TilesWritten (or RestoreBytes, which writes too), and
// every window that shows those bytes hears TileBytesChanged; nobody keeps a
// copy of another window's state, so no order of activation, press or write
// can leave a stale one. Knows no widgets.

#include <QObject>
#include <array>
#include <cstdint>
#include <span>

#include "codec/tile_bitmap.h"
#include "workspace/open_image.h"
#include "workspace/palette_target.h"

namespace vorbelle {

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

  // --- the one-level undo of the last drop onto a view ---
  TOpenImage* DropUndoView = nullptr;
  int32_t DropUndoOffset = 0;
  std::array<uint8_t, 32> DropUndoBytes{};
  int32_t DropUndoLength = 0;
  bool DropUndoValid = false;
  // Keeps the bytes a drop is about to overwrite, as the undo of that drop.
  void KeepDropUndo(TOpenImage* view, int32_t offset, int32_t length);

  // --- the road for image bytes ---
  // Bytes [begin, end) of the view's image have been written: announces them,
  // clipped to the image. Every writer of image bytes calls it.
  void TilesWritten(TOpenImage* view, int64_t begin, int64_t end);
  // Puts old bytes back at offset, as an undo does, and announces them. It
  // never clears Modified, and sets it when the bytes change (after a save,
  // closing must ask again). Nothing when they do not lie inside the image.
  void RestoreBytes(TOpenImage* view, int64_t offset, std::span<const uint8_t> old);

  // --- the end of a view ---
  // Announces that the view goes away, then forgets it: it no longer serves,
  // is no drag source and keeps no drop undo.
  void CloseView(TOpenImage* view);

 signals:
  void ActiveViewChanged(TPaletteTarget* target);
  void TileBytesChanged(TOpenImage* view, int64_t begin, int64_t end);
  void ViewClosing(TOpenImage* view);
  void ClipboardChanged();

 private:
  TPaletteTarget* activeView_ = nullptr;
};

extern TWorkspace* Workspace;

}  // namespace vorbelle
