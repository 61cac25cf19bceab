#pragma once
// TPasteArea: the part of a ROM view that a floating block may cover, the
// tile area beside the scroll bar, and the block's parent. It draws nothing
// (the view shows through it) and takes no mouse event and no dropped tile:
// each goes on to the view, at the same point of the view. Held here, the
// block overlaps no other widget, so a move copies what it already shows and
// paints only the strips it uncovers, and the scroll bar is left alone.

#include <QWidget>

#include "arranger/tile_drop_target.h"

namespace vorbelle {

class TPasteArea : public QWidget, public TTileDropTarget {
  Q_OBJECT
 public:
  // view: the ROM view that this area lies in and that takes its drops.
  TPasteArea(QWidget* view, TTileDropTarget* drops);

  // Drops go to the view, at the same point of its client area.
  bool FormDragOver(int x, int y) override;
  void FormDragDrop(int x, int y) override;

 private:
  TTileDropTarget* drops_;
};

}  // namespace vorbelle
