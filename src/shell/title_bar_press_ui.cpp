/*
 * Gives a subwindow a mouse move at the point of each press, just ahead of the press, through an
 * event filter that the window owns as its parent.
 */
#include "shell/title_bar_press_ui.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>

namespace vorbelle {

namespace {

class MoveBeforePress : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* press = static_cast<QMouseEvent*>(event);
      // The buttons held before this press: none for the press that begins a click.
      QMouseEvent move(QEvent::MouseMove, press->position(), press->scenePosition(),
                       press->globalPosition(), Qt::NoButton, press->buttons() & ~press->button(),
                       press->modifiers(), press->pointingDevice());
      // sendEvent delivers at once, so the window has handled the move before the press goes on.
      // The move passes this filter too, but is no press and sends nothing more.
      QApplication::sendEvent(watched, &move);
    }
    return false;
  }
};

}  // namespace

void LetPressesHitTheTitleBar(QMdiSubWindow* window) {
  window->installEventFilter(new MoveBeforePress(window));
}

}  // namespace vorbelle
