#pragma once

#include <QFrame>

namespace quarvelin {

// A raised bevel: either a box framing its whole area or a single line along its top edge.
class Bevel : public QFrame {
  Q_OBJECT

 public:
  enum class Shape { kBox, kTopLine };
  Bevel(Shape shape, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Shape shape_;
};

}  // namespace quarvelin
