/*
 * Paints raised edges in the palette's light and dark colours, around the whole area or as a
 * two-pixel line at the top, and stays out of the way of focus and mouse.
 */
#include "ui/controls/bevel.h"

#include <QPainter>

namespace quarvelin {

Bevel::Bevel(Shape shape, QWidget* parent) : QFrame(parent), shape_(shape) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Bevel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor light = palette().color(QPalette::Light);
  const QColor shadow = palette().color(QPalette::Dark);
  // drawLine includes both end points, so a width of 100 ends at 99.
  const int right = width() - 1;
  const int bottom = height() - 1;
  if (shape_ == Shape::kTopLine) {
    painter.setPen(light);
    painter.drawLine(0, 0, right, 0);
    painter.setPen(shadow);
    painter.drawLine(0, 1, right, 1);
    return;
  }
  // Raised: light on the top and left edges, shadow on the bottom and right.
  painter.setPen(light);
  painter.drawLine(0, 0, right, 0);
  painter.drawLine(0, 0, 0, bottom);
  painter.setPen(shadow);
  painter.drawLine(0, bottom, right, bottom);
  painter.drawLine(right, 0, right, bottom);
}

}  // namespace quarvelin
