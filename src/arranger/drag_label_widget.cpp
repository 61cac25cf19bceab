#include "arranger/drag_label_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "arranger/clip_form.h"
#include "view/child_form.h"

namespace vorbelle {

TDragLabel::TDragLabel(const QColor& colour, QWidget* form)
    : QLabel(QStringLiteral("Drag"), form) {
  QPalette text = palette();
  text.setColor(QPalette::WindowText, colour);
  setPalette(text);
  hide();
}

TDragLabel::~TDragLabel() { EndDrag(); }

void TDragLabel::BeginDrag(QPoint press) {
  EndDrag();
  state_ = State::Waiting;
  press_ = press;
  // Called from the press: the buttons held now are the drag's.
  buttons_ = QGuiApplication::mouseButtons();
  // Escape may go to any widget that has the keyboard, so the label listens
  // to the whole application until the drag ends.
  qApp->installEventFilter(this);
}

void TDragLabel::EndDrag() {
  if (state_ == State::Idle) return;
  if (state_ == State::Dragging) QApplication::restoreOverrideCursor();
  state_ = State::Idle;
  qApp->removeEventFilter(this);
}

QWidget* TDragLabel::DropTargetAt(QPoint global) {
  QWidget* under = QApplication::widgetAt(global);
  if (auto* view = qobject_cast<TChildForm*>(under); view && !view->Released()) {
    const QPoint p = view->mapFromGlobal(global);
    return view->FormDragOver(p.x(), p.y()) ? view : nullptr;
  }
  if (under && under == ClipForm) {
    const QPoint p = ClipForm->mapFromGlobal(global);
    return ClipForm->FormDragOver(p.x(), p.y()) ? ClipForm : nullptr;
  }
  return nullptr;  // the palette window, the tile editor, the main frame...
}

void TDragLabel::DropAt(QPoint global) {
  QWidget* target = DropTargetAt(global);
  if (!target) return;
  const QPoint p = target->mapFromGlobal(global);
  if (auto* view = qobject_cast<TChildForm*>(target))
    view->FormDragDrop(p.x(), p.y());
  else if (target == ClipForm)
    ClipForm->FormDragDrop(p.x(), p.y());
}

bool TDragLabel::eventFilter(QObject* watched, QEvent* event) {
  if (state_ == State::Idle) return false;
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    EndDrag();
    return true;
  }
  if (watched != parentWidget()) return false;
  switch (event->type()) {
    case QEvent::MouseMove: {
      const auto* move = static_cast<QMouseEvent*>(event);
      if (move->buttons() == Qt::NoButton) {  // the release never came: the grab was lost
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
      // Another button pressed during the drag does nothing, and neither
      // does its release: the drag drops where its own button is let go.
      if (buttons_ && !(static_cast<QMouseEvent*>(event)->button() & buttons_)) return true;
      const bool drop = state_ == State::Dragging;
      EndDrag();
      if (drop) DropAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* press = static_cast<QMouseEvent*>(event);
      if (press->buttons() == press->button()) {  // no other button held: a stale drag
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
