#pragma once
// TUpDown: two arrow buttons over Min/Max/Position. Each click moves the
// position one step (stopping at Min and Max, no wrap), then reports it.

#include <QWidget>
#include <functional>

class QToolButton;

namespace vorbelle {

enum TUDBtnType { btNext, btPrev };  // up arrow, down arrow

class TUpDown : public QWidget {
  Q_OBJECT
 public:
  explicit TUpDown(QWidget* parent = nullptr);

  int Min = 0;
  int Max = 100;
  int Position = 0;

  std::function<void(TUDBtnType)> OnClick;

  // A click of one arrow, as the user makes it.
  void Click(TUDBtnType button);

  QToolButton* UpButton = nullptr;
  QToolButton* DownButton = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace vorbelle
