/*
 * Holds one percentage and paints it as a bar whose text changes colour where the bar passes under
 * it. Setters store a value and schedule a repaint; paintEvent then draws everything from value_
 * and color_. An accessible wrapper, made by a factory registered with the first gauge, reads the
 * same value_, so assistive tools and the painted bar agree.
 */
#include "ui/controls/gauge.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>

namespace quarvelin {
namespace {

// The gauge as assistive tools see it: a progress bar from 0 to 100 with its value.
class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit GaugeAccessible(Gauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

  // The cast matters: with two base classes the value interface may lie at another address than
  // this, and Qt turns the returned void* straight back into that type.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return QString::number(Value()) + QLatin1Char('%');
    return QAccessibleWidget::text(kind);
  }
  QVariant currentValue() const override { return Value(); }
  void setCurrentValue(const QVariant&) override {}  // shown, not set by the user
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  int Value() const { return static_cast<const Gauge*>(widget())->Value(); }
};

// Returning null for other class names leaves those objects to Qt's other factories.
QAccessibleInterface* MakeGaugeAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String(Gauge::staticMetaObject.className())) return nullptr;
  return new GaugeAccessible(static_cast<Gauge*>(object));  // owned by Qt's accessibility cache
}

}  // namespace

Gauge::Gauge(QWidget* parent) : QWidget(parent) {
  static const bool accessibleKnown = (QAccessible::installFactory(MakeGaugeAccessible), true);
  (void)accessibleKnown;
  setFocusPolicy(Qt::NoFocus);
}

void Gauge::SetValue(int value) {
  // Limiting comes before the comparison, so 150 on a gauge already at 100 counts as unchanged.
  const int limited = std::clamp(value, 0, 100);
  if (limited == value_) return;
  value_ = limited;
  update();
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent change(this, value_);
    QAccessible::updateAccessibility(&change);
  }
}

void Gauge::SetDescription(const QString& description) {
  if (description != accessibleDescription()) setAccessibleDescription(description);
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
  // Integer division rounds down: 55 percent of 99 pixels gives 54, while 100 percent fills the
  // inside exactly.
  const int filled = inside.width() * value_ / 100;
  const QRect bar(inside.left(), inside.top(), filled, inside.height());
  painter.fillRect(bar, color_);

  // The percentage reads in the bar colour over white and in white over the bar.
  const QString text = QString::number(value_) + QLatin1Char('%');
  painter.setFont(font());
  painter.setClipRect(inside);
  painter.setPen(color_);
  painter.drawText(inside, Qt::AlignCenter, text);
  // This clip replaces the previous one, so the same text drawn at the same place turns white only
  // over the bar. The coloured pass must come first.
  painter.setClipRect(bar);
  painter.setPen(Qt::white);
  painter.drawText(inside, Qt::AlignCenter, text);
}

}  // namespace quarvelin
