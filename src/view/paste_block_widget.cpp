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
  FitToZoom();
}

void TPasteBlock::SetZoom(int zoom) {
  if (zoom == Zoom) return;
  Zoom = zoom;
  FitToZoom();
}

void TPasteBlock::FitToZoom() {
  resize(Block.PixelWidth() * Zoom, Block.PixelHeight() * Zoom);
  update();
}

void TPasteBlock::FreeTiles() {
  Block.Handle.reset();
  Block.Bits = nullptr;
  Block.ColCount = Block.RowCount = 0;
  Block.ImageSize = 0;
  strip_ = QImage();
}

void TPasteBlock::paintEvent(QPaintEvent* event) {
  // In bands of a few rows: the memory a paint needs stays small, however
  // large the block or the part of it that shows.
  constexpr int kBandRows = 128;
  QPainter painter(this);
  for (const QRect& asked : event->region()) {
    for (int top = asked.top(); top <= asked.bottom(); top += kBandRows) {
      const QRect band(asked.left(), top, asked.width(), std::min(kBandRows, asked.bottom() + 1 - top));
      if (strip_.width() < band.width() || strip_.height() < band.height())
        strip_ = QImage(std::max(strip_.width(), band.width()), kBandRows, QImage::Format_RGB32);
      DrawTilesZoomedPart(strip_, {0, 0}, Block, Zoom, band);
      painter.drawImage(band.topLeft(), strip_, QRect(QPoint(0, 0), band.size()));
    }
  }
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
