#pragma once
// TTileDropTarget: a window that takes a dragged tile: a ROM view or the arranger.

namespace vorbelle {

class TTileDropTarget {
 public:
  virtual ~TTileDropTarget() = default;
  // Whether a drop at that point of the window's client area is taken.
  virtual bool FormDragOver(int x, int y) = 0;
  // Writes the drag source's tile at that point.
  virtual void FormDragDrop(int x, int y) = 0;
};

}  // namespace vorbelle
