#pragma once
// TPasteBlock: a pasted block of tiles floating over a ROM view until a
// press on the view writes it. It carries its own copy of the block and draws
// at the view's zoom only the part that shows, at each paint; it reports its
// mouse events to the view, which moves it.

#include <QImage>
#include <QWidget>
#include <functional>

#include "codec/tile_bitmap.h"
#include "platform/virtual_keys.h"

namespace vorbelle {

class TPasteBlock : public QWidget {
  Q_OBJECT
 public:
  explicit TPasteBlock(QWidget* view);

  // The tiles that the placement writes: a copy taken when it began, so that
  // what is written is what the picture shows, whatever the clipboard
  // receives meanwhile.
  TTileBitmap Block;
  int Zoom = 0;

  // Takes a copy of the tiles, shown at the zoom.
  void SetBlock(const TTileBitmap& tiles, int zoom);
  // Shows the block at another zoom.
  void SetZoom(int zoom);
  // The block stopped waiting: its tiles go at once.
  void FreeTiles();

  // OnMouseDown, OnMouseMove, OnMouseUp: button, shift state, x, y in the
  // block's own coordinates.
  std::function<void(Qt::MouseButton, TShiftState, int, int)> OnMouseDown;
  std::function<void(TShiftState, int, int)> OnMouseMove;
  std::function<void(Qt::MouseButton, TShiftState, int, int)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FitToZoom();
  QImage strip_;  // a band of the picture being painted, reused from paint to paint
};

}  // namespace vorbelle
