/*
 * Shifts a fixed array one slot for each Push or Pop, so UndoStack[0] is the newest entry.
 */
#include "editor/tile_undo.h"

#include <algorithm>

namespace vorbelle {

void TTileUndoStack::Push(const TTileUndoEntry& entry) {
  // Copies from the back, as the ranges overlap.
  std::move_backward(UndoStack.begin(), UndoStack.end() - 1, UndoStack.end());
  UndoStack[0] = entry;
  if (UndoCount < UndoDepth) ++UndoCount;
}

void TTileUndoStack::Pop() {
  if (UndoCount == 0) return;
  std::move(UndoStack.begin() + 1, UndoStack.end(), UndoStack.begin());
  UndoStack.back() = TTileUndoEntry{};
  --UndoCount;
}

}  // namespace vorbelle
