#pragma once
// TShape: a filled rectangle with a black pen whose brush colour is a
// control colour (red + 256 green + 65536 blue); reports presses.

#include <QWidget>
#include <cstdint>
#include <functional>

namespace vorbelle {

class TShape : public QWidget {
  Q_OBJECT
 public:
  explicit TShape(QWidget* parent = nullptr, int tag = 0);

  int Tag = 0;
  uint32_t BrushColor() const { return brushColor_; }
  void SetBrushColor(uint32_t colour);

  // OnMouseDown: button, shift state, x, y.
  std::function<void(TShape*, Qt::MouseButton, unsigned, int, int)> OnMouseDown;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  uint32_t brushColor_ = 0xFFFFFF;
};

// A control colour as a QColor and back.
QColor ToQColor(uint32_t colour);

}  // namespace vorbelle
