#include "arranger/tile_drag_ui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "arranger/tile_drop_target.h"

namespace vorbelle {

TTileDrag::TTileDrag(QWidget* form) : QObject(form), form_(form) {}

TTileDrag::~TTileDrag() { EndDrag(); }

void TTileDrag::BeginDrag(QPoint press, Qt::MouseButton button) {
  EndDrag();
  state_ = State::Waiting;
  press_ = press;
  button_ = button;
  // Escape may go to any widget that has the keyboard, so the drag listens
  // to the whole application until it ends.
  qApp->installEventFilter(this);
}

void TTileDrag::EndDrag() {
  if (state_ == State::Idle) return;
  if (state_ == State::Dragging) QApplication::restoreOverrideCursor();
  state_ = State::Idle;
  qApp->removeEventFilter(this);
}

namespace {

// The window under a point of the screen that takes tiles, and the point in
// its client coordinates.
TTileDropTarget* TargetUnder(QPoint global, QPoint& local) {
  QWidget* under = QApplication::widgetAt(global);
  auto* target = dynamic_cast<TTileDropTarget*>(under);
  if (!target) return nullptr;  // the palette window, the tile editor, the main frame...
  local = under->mapFromGlobal(global);
  return target;
}

}  // namespace

TTileDropTarget* TTileDrag::DropTargetAt(QPoint global) {
  QPoint p;
  TTileDropTarget* target = TargetUnder(global, p);
  return target && target->FormDragOver(p.x(), p.y()) ? target : nullptr;
}

void TTileDrag::DropAt(QPoint global) {
  QPoint p;
  TTileDropTarget* target = TargetUnder(global, p);
  if (target && target->FormDragOver(p.x(), p.y())) target->FormDragDrop(p.x(), p.y());
}

bool TTileDrag::eventFilter(QObject* watched, QEvent* event) {
  if (state_ == State::Idle) return false;
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    EndDrag();
    return true;
  }
  if (watched != form_) return false;
  switch (event->type()) {
    case QEvent::MouseMove: {
      const auto* move = static_cast<QMouseEvent*>(event);
      if (!(move->buttons() & button_)) {  // its release never came: the grab was lost
        EndDrag();
        return false;
      }
      if (state_ == State::Waiting) {
        const QPoint moved = move->position().toPoint() - press_;
        if (moved.manhattanLength() < QApplication::startDragDistance()) return true;
        state_ = State::Dragging;
        QApplication::setOverrideCursor(Qt::DragCopyCursor);
      }
      const bool accepted = DropTargetAt(move->globalPosition().toPoint()) != nullptr;
      QApplication::changeOverrideCursor(accepted ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      // Another button, held before the press or pressed during the drag,
      // neither drops nor ends it: the drag drops where its own button is let go.
      if (static_cast<QMouseEvent*>(event)->button() != button_) return true;
      const bool drop = state_ == State::Dragging;
      EndDrag();
      if (drop) DropAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return false;  // the form, and whoever watches it, sees its button let go
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* press = static_cast<QMouseEvent*>(event);
      // Its own button pressed anew, or up: its release was lost, a stale drag.
      if (press->button() == button_ || !(press->buttons() & button_)) {
        EndDrag();
        return false;
      }
      return true;  // another button during a drag does nothing
    }
    default:
      return false;
  }
}

}  // namespace vorbelle
