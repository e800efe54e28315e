#include "ui/controls/label.h"

#include <QFontMetrics>

namespace quarvelin {

Label::Label(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::NoFocus);
  setMargin(0);
  setIndent(0);
  setText(text);
}

void Label::Place(int left, int top, int width, int height, bool autoSize, Qt::Alignment alignment) {
  autoSize_ = autoSize;
  setAlignment(alignment | Qt::AlignVCenter);
  setGeometry(left, top, width, height);
  if (autoSize_) FitToText();
}

void Label::SetText(const QString& text) {
  if (text == this->text()) return;
  setText(text);
  if (autoSize_) FitToText();
}

void Label::SetOwnBackground(const QColor& color) {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, color);
  setPalette(colours);
  setAutoFillBackground(true);
}

void Label::FitToText() {
  const QFontMetrics metrics(font());
  const int width = metrics.horizontalAdvance(text());
  const int height = metrics.height();
  QRect place = geometry();
  if (alignment() & Qt::AlignRight) {
    place.setLeft(place.right() + 1 - width);
  } else if (alignment() & Qt::AlignHCenter) {
    place.setLeft(place.center().x() - width / 2);
  }
  place.setWidth(width);
  place.setHeight(height);
  setGeometry(place);
}

}  // namespace quarvelin
