#include "ui/controls/gauge.h"

#include <QPainter>
#include <algorithm>

namespace quarvelin {

Gauge::Gauge(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void Gauge::SetValue(int value) {
  const int limited = std::clamp(value, 0, 100);
  if (limited == value_) return;
  value_ = limited;
  update();
}

void Gauge::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void Gauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inside = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(rect(), Qt::black);
  painter.fillRect(inside, Qt::white);
  const int filled = inside.width() * value_ / 100;
  const QRect bar(inside.left(), inside.top(), filled, inside.height());
  painter.fillRect(bar, color_);

  // The percentage reads in the bar colour over white and in white over the bar.
  const QString text = QString::number(value_) + QLatin1Char('%');
  painter.setFont(font());
  painter.setClipRect(inside);
  painter.setPen(color_);
  painter.drawText(inside, Qt::AlignCenter, text);
  painter.setClipRect(bar);
  painter.setPen(Qt::white);
  painter.drawText(inside, Qt::AlignCenter, text);
}

}  // namespace quarvelin
