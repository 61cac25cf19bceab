#pragma once
// The tile editor's undo history of one view: the last 64 commits, newest first.

#include <array>
#include <cstdint>

#include "codec/tile_format.h"

namespace vorbelle {

// The tile is named by its Offset in the image of the view that owns the
// stack, not by a pointer into the view's bytes.
struct TTileUndoEntry {
  std::array<uint8_t, 32> Bytes{};  // the tile before the commit; Length bytes count
  TTileFormat Format = tf1bpp;
  int32_t BitsPerPixel = 0;
  int32_t Offset = 0;
  int32_t Length = 0;
};

inline constexpr int32_t UndoDepth = 64;

struct TTileUndoStack {
  int32_t UndoCount = 0;
  std::array<TTileUndoEntry, UndoDepth> UndoStack{};

  // Pushes an entry at index 0; the oldest falls off when the stack is full.
  void Push(const TTileUndoEntry& entry);
  // Removes entry 0; nothing when empty.
  void Pop();
};

}  // namespace vorbelle
