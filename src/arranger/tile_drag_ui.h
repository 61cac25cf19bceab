#pragma once
// TTileDrag: the single-tile drag that starts in a ROM view or the arranger.
//
// The drag is the program's own: the form that took the press keeps Qt's
// implicit mouse grab, so every move and the release reach it wherever the
// cursor goes; the drag watches them on the form, finds the window under the
// cursor and drops there. (Qt's QDrag cannot be driven on the platform the
// window tests run on, where it ends at once with nothing dropped.)

#include <QObject>
#include <QPoint>

class QWidget;

namespace vorbelle {

class TTileDropTarget;

class TTileDrag : public QObject {
  Q_OBJECT
 public:
  explicit TTileDrag(QWidget* form);
  ~TTileDrag() override;

  // Not immediate: the drag begins once the mouse, with the button that
  // pressed held, has moved QApplication::startDragDistance() from the press
  // (a point of the form). A release of that button before then, or Escape,
  // ends it without a drop; other buttons change nothing.
  void BeginDrag(QPoint press, Qt::MouseButton button);
  // The mouse has moved far enough: the drag cursor shows.
  bool Dragging() const { return state_ == State::Dragging; }
  // Ends a waiting or running drag without a drop.
  void EndDrag();

  // Where a drag would drop at a point of the screen: a ROM view or the
  // arranger that takes it, or nullptr.
  static TTileDropTarget* DropTargetAt(QPoint global);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class State { Idle, Waiting, Dragging };
  void DropAt(QPoint global);

  QWidget* form_;
  State state_ = State::Idle;
  QPoint press_;
  Qt::MouseButton button_ = Qt::NoButton;
};

}  // namespace vorbelle
