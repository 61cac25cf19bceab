#include "view/paste_block_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/stretch_dib.h"

namespace vorbelle {

TPasteBlock::TPasteBlock(QWidget* view) : QWidget(view) {
  // The picture covers the whole widget: nothing is erased behind it, so the
  // block does not flicker while it moves.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setCursor(Qt::SizeAllCursor);
  setFocusPolicy(Qt::NoFocus);
  // Every button moves the block; the right one brings no context menu.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void TPasteBlock::SetBlock(const TTileBitmap& tiles, int zoom) {
  CopyTileBitmap(Block, tiles);
  Zoom = zoom;
  DrawPicture();
}

void TPasteBlock::SetZoom(int zoom) {
  if (zoom == Zoom) return;
  Zoom = zoom;
  DrawPicture();
}

void TPasteBlock::DrawPicture() {
  const QSize size(Block.PixelWidth() * Zoom, Block.PixelHeight() * Zoom);
  PasteImage = QImage(size, QImage::Format_RGB32);
  DrawTilesZoomed(PasteImage, Block, Zoom, std::nullopt);  // every pixel, so no fill first
  resize(size);
  update();
}

void TPasteBlock::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  for (const QRect& asked : event->region())
    painter.drawImage(asked.topLeft(), PasteImage, asked);
}

void TPasteBlock::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseDown) OnMouseDown(event->button(), ShiftState(*event), p.x(), p.y());
}

void TPasteBlock::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseMove) OnMouseMove(ShiftState(*event), p.x(), p.y());
}

void TPasteBlock::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseUp) OnMouseUp(event->button(), ShiftState(*event), p.x(), p.y());
}

}  // namespace vorbelle
