#include "view/paste_area_widget.h"

namespace vorbelle {

TPasteArea::TPasteArea(QWidget* view, TTileDropTarget* drops) : QWidget(view), drops_(drops) {
  // Neither opaque nor filled: the view's own paint shows through. Every mouse
  // event is left unaccepted by QWidget's handlers, so it goes on to the view;
  // moves without a button too, which the view follows.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAutoFillBackground(false);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setContextMenuPolicy(Qt::NoContextMenu);  // the view's own policy decides
}

bool TPasteArea::FormDragOver(int x, int y) { return drops_->FormDragOver(x + this->x(), y + this->y()); }

void TPasteArea::FormDragDrop(int x, int y) { drops_->FormDragDrop(x + this->x(), y + this->y()); }

}  // namespace vorbelle
