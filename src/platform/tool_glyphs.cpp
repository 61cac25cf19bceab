/*
 * Paints the button pictures and the program's icon with QPainter calls. For a button, the same
 * drawing routine runs twice, each time on a fresh transparent pixmap, so the normal and disabled
 * images differ only in the two colours passed in. Glyph coordinates are fixed for a 24 × 24
 * square, while the program's icon is computed from the requested size. The GUI application object
 * must exist before a QPixmap is made here.
 */
#include "platform/tool_glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vorbelle {

namespace {

constexpr int kSize = 24;

// Draws a triangle 5 long and 7 wide with the painter's current pen and brush. The point from
// gives only the direction and must differ from tip, since len is a divisor. With tip (3, 12) and
// from (10, 12), u is (-1, 0) and the base corners are (8, 8.5) and (8, 15.5).
void DrawArrowHead(QPainter& p, QPointF tip, QPointF from) {
  const QPointF d = tip - from;
  const double len = std::hypot(d.x(), d.y());
  const QPointF u = d / len, n(-u.y(), u.x());
  QPolygonF head;
  head << tip << tip - u * 5 + n * 3.5 << tip - u * 5 - n * 3.5;
  p.drawPolygon(head);
}

// Leaves its transform, pen and brush set on the painter, so each glyph needs a new one.
void Draw(QPainter& p, ToolGlyph glyph, const QColor& ink, const QColor& fill) {
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(ink, 1.6);
  p.setPen(pen);
  switch (glyph) {
    case ToolGlyph::Open: {
      p.setBrush(fill);
      QPainterPath folder;
      folder.moveTo(3, 7);
      folder.lineTo(9, 7);
      folder.lineTo(11, 9);
      folder.lineTo(20, 9);
      folder.lineTo(20, 19);
      folder.lineTo(3, 19);
      folder.closeSubpath();
      p.drawPath(folder);
      p.drawLine(QPointF(3, 12), QPointF(20, 12));
      break;
    }
    case ToolGlyph::Save:
      p.setBrush(fill);
      p.drawRect(QRectF(4, 4, 16, 16));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(7, 4, 10, 6));
      p.setBrush(ink);
      p.drawRect(QRectF(8, 14, 8, 6));
      break;
    case ToolGlyph::ZoomIn:
    case ToolGlyph::ZoomOut:
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(10, 10), 6, 6);
      p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
      p.setPen(QPen(ink, 1.8));
      p.drawLine(QPointF(7, 10), QPointF(13, 10));
      if (glyph == ToolGlyph::ZoomIn) p.drawLine(QPointF(10, 7), QPointF(10, 13));
      break;
    case ToolGlyph::Grid:
      p.setBrush(fill);
      p.drawRect(QRectF(4, 4, 16, 16));
      // Lines at 8, 12 and 16 cut the square into four by four cells.
      for (int k = 1; k < 4; ++k) {
        p.drawLine(QPointF(4 + 4 * k, 4), QPointF(4 + 4 * k, 20));
        p.drawLine(QPointF(4, 4 + 4 * k), QPointF(20, 4 + 4 * k));
      }
      break;
    case ToolGlyph::Mirror:
    case ToolGlyph::Flip:
      // One picture: the flip is the mirror turned a quarter round.
      if (glyph == ToolGlyph::Flip) {
        // Turns about the centre, so the left tip (3, 12) lands at (12, 3).
        p.translate(12, 12);
        p.rotate(90);
        p.translate(-12, -12);
      }
      p.setBrush(ink);
      p.drawLine(QPointF(12, 3), QPointF(12, 21));
      DrawArrowHead(p, QPointF(3, 12), QPointF(10, 12));
      DrawArrowHead(p, QPointF(21, 12), QPointF(14, 12));
      p.drawLine(QPointF(6, 12), QPointF(10, 12));
      p.drawLine(QPointF(14, 12), QPointF(18, 12));
      break;
    case ToolGlyph::Rotate: {
      p.setBrush(Qt::NoBrush);
      // Angles are in sixteenths of a degree, negative for clockwise: from twelve o'clock round to
      // nine, leaving the top-left quarter for the arrowhead.
      p.drawArc(QRectF(5, 5, 14, 14), 90 * 16, -270 * 16);
      p.setBrush(ink);
      DrawArrowHead(p, QPointF(12, 5), QPointF(8, 5.5));
      break;
    }
    case ToolGlyph::Undo:
    case ToolGlyph::Redo: {
      // One picture: redo is the undo arrow seen in a mirror.
      if (glyph == ToolGlyph::Redo) {
        // Maps x to 24 - x, so the tip at 3 moves to 21.
        p.translate(kSize, 0);
        p.scale(-1, 1);
      }
      p.setBrush(Qt::NoBrush);
      QPainterPath hook;
      hook.moveTo(7, 9);
      hook.lineTo(15, 9);
      hook.cubicTo(21, 9, 21, 19, 15, 19);
      hook.lineTo(9, 19);
      p.drawPath(hook);
      p.setBrush(ink);
      DrawArrowHead(p, QPointF(3, 9), QPointF(8, 9));
      break;
    }
  }
}

QPixmap Render(ToolGlyph glyph, bool enabled) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  if (enabled)
    Draw(p, glyph, QColor(20, 30, 90), QColor(250, 215, 90));
  else
    Draw(p, glyph, QColor(128, 128, 128), QColor(200, 200, 200));
  return pixmap;
}

}  // namespace

QIcon ToolIcon(ToolGlyph glyph) {
  QIcon icon;
  icon.addPixmap(Render(glyph, true), QIcon::Normal);
  icon.addPixmap(Render(glyph, false), QIcon::Disabled);
  return icon;
}

QImage AppIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const int half = size / 2;
  const QColor colours[4] = {QColor(57, 51, 255), QColor(99, 207, 99), QColor(220, 255, 255),
                             QColor(191, 115, 0)};
  QPainter p(&image);
  // Bit 0 of i picks the column and i / 2 the row. At size 16, half is 8 and each tile is 7 × 7,
  // leaving a transparent line one pixel wide after it.
  for (int i = 0; i < 4; ++i)
    p.fillRect((i % 2) * half, (i / 2) * half, half - 1, half - 1, colours[i]);
  p.end();
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
  return icon;
}

}  // namespace vorbelle
