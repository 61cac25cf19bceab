#pragma once
// The mouse as the window system drives it, and the points of a view's cells.

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "view/child_form.h"

namespace vorbelle::test {

// The mouse. Each event goes to the window that took the press, as the
// window system sends it while a button is held, so Qt's implicit grab
// routes every move and the release to the widget under the press wherever
// the cursor is; without a button held the window under the point gets it.
class Mouse {
 public:
  void Press(QWidget* w, Qt::MouseButton b, QPoint p) {
    window_ = w->window()->windowHandle();
    QTest::mousePress(window_, b, {}, In(w, p));
  }
  // p is a point of w, which need not be the widget that took the press.
  void Move(QWidget* w, QPoint p) {
    if (!window_) window_ = w->window()->windowHandle();
    QTest::mouseMove(window_, In(w, p));
  }
  void Release(QWidget* w, Qt::MouseButton b, QPoint p) {
    QTest::mouseRelease(window_, b, {}, In(w, p));
    window_ = nullptr;
  }
  void Click(QWidget* w, Qt::MouseButton b, QPoint p) {
    Press(w, b, p);
    Release(w, b, p);
  }
  // Press at `from` of `source`, a few moves as a hand makes them to `to` of
  // `target`, release there.
  void Drag(QWidget* source, QPoint from, QWidget* target, QPoint to,
            Qt::MouseButton b = Qt::LeftButton) {
    Press(source, b, from);
    const QPoint start = source->mapToGlobal(from);
    const QPoint end = target->mapToGlobal(to);
    for (int step = 1; step <= 4; ++step) {
      const QPoint at = start + (end - start) * step / 4;
      Move(source, source->mapFromGlobal(at));
    }
    Release(target, b, to);
  }

 private:
  QPoint In(QWidget* w, QPoint p) const { return window_->mapFromGlobal(w->mapToGlobal(p)); }
  QWindow* window_ = nullptr;
};

// The middle of cell (c, r) of a view.
inline QPoint Cell(const TChildForm* v, int c, int r) {
  return {c * v->CellWidth + v->CellWidth / 2, r * v->CellHeight + v->CellHeight / 2};
}

}  // namespace vorbelle::test
