#pragma once
// TOpenImage: an open image as every window but its own view sees it: its
// bytes, whether they differ from its file, the tile editor's history of them,
// and (being shown through a palette) the palette target it is. A ROM view is one.

#include <cstdint>
#include <span>

#include "editor/tile_undo.h"
#include "image/image_bytes.h"
#include "workspace/palette_target.h"

namespace vorbelle {

class TOpenImage : public TPaletteTarget {
 public:
  ImageBytes Rom;  // exactly RomSize bytes; never moves while the view lives
  uint8_t* RomData = nullptr;
  int32_t RomSize = 0;
  bool Modified = false;
  TTileUndoStack Undo;
  TTileUndoStack Redo;  // the editor's undone commits, newest first; its next commit clears them

  std::span<uint8_t> Bytes() const { return {RomData, size_t(RomSize)}; }
  // Whether the tile of `length` bytes at offset lies wholly inside the image.
  bool HoldsTile(int64_t offset, int64_t length) const {
    return offset >= 0 && length >= 0 && offset + length <= RomSize;
  }
};

}  // namespace vorbelle
