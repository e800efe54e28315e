#pragma once

#include <QColor>
#include <QWidget>

namespace quarvelin {

// A percentage bar: holds a value kept within 0..100, fills from the left in its bar colour on
// white, draws a single border and writes the percentage in its middle. Setting an equal value or
// colour repaints nothing. Value and colour are readable Qt properties. Assistive tools see it as a
// progress bar with its value (0..100) and a description that says what its colour means.
class Gauge : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int value READ Value WRITE SetValue)
  Q_PROPERTY(QColor color READ Color WRITE SetColor)

 public:
  explicit Gauge(QWidget* parent = nullptr);

  int Value() const { return value_; }
  void SetValue(int value);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  // What the value means beyond its number, for screen readers (the colour alone says it to the eye).
  void SetDescription(const QString& description);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int value_ = 0;
  QColor color_{0, 0, 128};
};

}  // namespace quarvelin
