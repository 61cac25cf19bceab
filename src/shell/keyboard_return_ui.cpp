/*
 * An application-wide event filter notes whether a mouse press in a tool window landed on a text
 * control, then queues a check after the press and another after the release. A check that finds
 * no button down and no dialog or popup open gives the focus to the active view.
 */
#include "shell/keyboard_return_ui.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "shell/main_form.h"
#include "view/child_form.h"

namespace vorbelle {

TKeyboardReturn::TKeyboardReturn(std::vector<QWidget*> toolWindows, QObject* parent)
    : QObject(parent) {
  for (QWidget* w : toolWindows) toolWindows_.emplace_back(w);
  qApp->installEventFilter(this);
}

bool TKeyboardReturn::TypesText(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

bool TKeyboardReturn::InToolWindow(const QObject* watched) const {
  // Mouse events pass through here for QWindow objects too, which the cast below must not touch.
  if (!watched->isWidgetType()) return false;
  const QWidget* window = static_cast<const QWidget*>(watched)->window();
  for (const QPointer<QWidget>& tool : toolWindows_)
    if (tool == window) return true;
  return false;
}

bool TKeyboardReturn::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
  if (!InToolWindow(watched)) return false;
  if (type == QEvent::MouseButtonPress)
    keepKeyboard_ = TypesText(static_cast<const QWidget*>(watched));
  // Queued: the click's own handlers run first, and a dialog the press opened
  // (the colour dialog) has closed by the time the press's turn is over.
  QTimer::singleShot(0, this, &TKeyboardReturn::ReturnWhenTheClickIsOver);
  return false;
}

void TKeyboardReturn::ReturnWhenTheClickIsOver() {
  // With the button still down, the press's check ends here and the release's check does the work.
  if (keepKeyboard_ || QGuiApplication::mouseButtons() != Qt::NoButton ||
      QApplication::activeModalWidget() || QApplication::activePopupWidget())
    return;
  TChildForm* view = MainForm->ActiveMDIChild();
  if (!view || !view->isVisible()) return;
  // A focused widget gets no keys while its window is inactive, so the frame is activated first.
  if (!MainForm->isActiveWindow()) {
    MainForm->activateWindow();
    if (QWindow* handle = MainForm->windowHandle()) handle->requestActivate();
  }
  view->setFocus(Qt::OtherFocusReason);
}

}  // namespace vorbelle
