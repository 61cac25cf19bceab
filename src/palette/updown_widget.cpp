/*
 * Turns arrow clicks into bounded steps of Position and then calls OnClick, which may correct
 * Position, as a wrapping owner does.
 */
#include "palette/updown_widget.h"

#include <QToolButton>
#include <algorithm>

namespace vorbelle {

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
  UpButton = new QToolButton(this);
  UpButton->setArrowType(Qt::UpArrow);
  DownButton = new QToolButton(this);
  DownButton->setArrowType(Qt::DownArrow);
  // A held arrow keeps emitting clicked, so it keeps stepping.
  UpButton->setAutoRepeat(true);
  DownButton->setAutoRepeat(true);
  connect(UpButton, &QToolButton::clicked, this, [this] { Click(btNext); });
  connect(DownButton, &QToolButton::clicked, this, [this] { Click(btPrev); });
}

void TUpDown::Click(TUDBtnType button) {
  if (!isEnabled()) return;
  // std::clamp needs its upper bound not below its lower; with Max under Min, Position settles at
  // Min.
  Position = std::clamp(Position + (button == btNext ? 1 : -1), Min, std::max(Min, Max));
  if (OnClick) OnClick(button);
}

void TUpDown::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  UpButton->setGeometry(0, 0, width(), half);
  // The lower button takes the odd pixel: height 49 splits into 24 and 25.
  DownButton->setGeometry(0, half, width(), height() - half);
}

}  // namespace vorbelle
