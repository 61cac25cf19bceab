#pragma once
// TViewScrollBar: the ROM view's scroll bar. A move of its value repaints only
// where the handle was and is (and the arrow buttons), not the whole bar: on a
// tall view every full repaint of the groove costs as much as a page of tiles.

#include <QScrollBar>
#include <QStyle>

namespace vorbelle {

class TViewScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  TViewScrollBar(Qt::Orientation orientation, QWidget* parent);

 protected:
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect PartRect(QStyle::SubControl part) const;

  QRect paintedHandle_;  // where the last paint drew the handle; null before the first
};

}  // namespace vorbelle
