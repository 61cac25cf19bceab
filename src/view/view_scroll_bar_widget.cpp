#include "view/view_scroll_bar_widget.h"

#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>

namespace vorbelle {

TViewScrollBar::TViewScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

QRect TViewScrollBar::PartRect(QStyle::SubControl part) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

void TViewScrollBar::sliderChange(SliderChange change) {
  if (change != SliderValueChange || paintedHandle_.isNull()) {
    QScrollBar::sliderChange(change);  // repaints the whole bar
    return;
  }
  // The groove does not depend on the value; an arrow may (some styles grey it
  // out at either end), so the arrows are repainted too.
  update(QRegion(paintedHandle_) + PartRect(QStyle::SC_ScrollBarSlider) +
         PartRect(QStyle::SC_ScrollBarSubLine) + PartRect(QStyle::SC_ScrollBarAddLine));
}

void TViewScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  paintedHandle_ = PartRect(QStyle::SC_ScrollBarSlider);
}

}  // namespace vorbelle
