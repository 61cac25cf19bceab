/*
 * Paints a bordered swatch in its control colour and passes mouse presses to OnMouseDown.
 */
#include "palette/shape_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/virtual_keys.h"

namespace vorbelle {

QColor ToQColor(uint32_t colour) {
  return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

TShape::TShape(QWidget* parent, int tag) : QWidget(parent), Tag(tag) {}

void TShape::SetBrushColor(uint32_t colour) {
  // An unchanged colour schedules no repaint.
  if (colour == brushColor_) return;
  brushColor_ = colour;
  update();
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(brushColor_));
  painter.setPen(Qt::black);
  // A one-pixel pen draws one pixel beyond the given width and height, so both shrink by one to
  // keep the right and bottom edges visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Qt's default double-click handler calls this too, so the second press is also reported.
void TShape::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown)
    OnMouseDown(this, event->button(), ShiftState(*event),
                event->position().toPoint().x(), event->position().toPoint().y());
}

}  // namespace vorbelle
