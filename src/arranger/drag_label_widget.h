#pragma once
// TDragLabel: the hidden "Drag" label of a ROM view and of the arranger, the
// source of the single-tile drags that start there.
//
// The drag is the program's own: the form that took the press keeps Qt's
// implicit mouse grab, so every move and the release reach it wherever the
// cursor goes; the label watches them on the form, finds the widget under the
// cursor and drops there. (Qt's QDrag cannot be driven on the platform the
// window tests run on, where it ends at once with nothing dropped.)

#include <QLabel>
#include <QPoint>

namespace vorbelle {

class TDragLabel : public QLabel {
  Q_OBJECT
 public:
  TDragLabel(const QColor& colour, QWidget* form);
  ~TDragLabel() override;

  // Not immediate: the drag begins once the mouse, with the button held, has
  // moved QApplication::startDragDistance() from the press (a point of the
  // form). A release before that, or Escape, ends it without a drop.
  void BeginDrag(QPoint press);
  // The mouse has moved far enough: the drag cursor shows.
  bool Dragging() const { return state_ == State::Dragging; }
  // Ends a waiting or running drag without a drop.
  void EndDrag();

  // Where a drag would drop at a point of the screen: a ROM view or the
  // arranger that accepts it, or nullptr.
  static QWidget* DropTargetAt(QPoint global);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class State { Idle, Waiting, Dragging };
  void DropAt(QPoint global);

  State state_ = State::Idle;
  QPoint press_;
  Qt::MouseButtons buttons_;
};

}  // namespace vorbelle
