#pragma once

#include <QLabel>
#include <QPixmap>

namespace quarvelin {

// A picture stretched to its box, with a hint shown over it.
class Picture : public QLabel {
  Q_OBJECT

 public:
  explicit Picture(QWidget* parent = nullptr);

  void SetPicture(const QPixmap& picture);
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint);
};

}  // namespace quarvelin
