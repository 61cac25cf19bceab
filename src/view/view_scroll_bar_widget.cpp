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
  // The groove does not depend on the value. A style may draw the handle's
  // outline or shadow a little past its rectangle, so each handle is widened
  // by the bar's thickness along it; an arrow may depend on the value (some
  // styles grey it out at either end), so both arrows are repainted too.
  const int margin = orientation() == Qt::Vertical ? width() : height();
  const auto widened = [&](const QRect& r) {
    return orientation() == Qt::Vertical ? r.adjusted(0, -margin, 0, margin)
                                         : r.adjusted(-margin, 0, margin, 0);
  };
  update(QRegion(widened(paintedHandle_)) + widened(PartRect(QStyle::SC_ScrollBarSlider)) +
         PartRect(QStyle::SC_ScrollBarSubLine) + PartRect(QStyle::SC_ScrollBarAddLine));
}

void TViewScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  paintedHandle_ = PartRect(QStyle::SC_ScrollBarSlider);
}

}  // namespace vorbelle
