#pragma once

#include <QLabel>

namespace quarvelin {

// A static text. Either it sizes itself to its text (width of the text, height of the font),
// keeping its left edge, or for right-aligned text its right edge, or for centred text its
// middle; or it keeps a fixed size and aligns its text inside. Text is always plain (never
// rich text). Setting the text it already shows does nothing. Its background is the parent's
// unless SetOwnBackground gives it one. Text and enabled state are QLabel's properties.
class Label : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool autoSize READ AutoSize)

 public:
  Label(const QString& text, QWidget* parent = nullptr);

  // Places the label; with autoSize it then fits itself to its text from that place.
  void Place(int left, int top, int width, int height, bool autoSize, Qt::Alignment alignment);
  void SetText(const QString& text);
  QString Text() const { return text(); }
  bool AutoSize() const { return autoSize_; }
  void SetOwnBackground(const QColor& color);

 private:
  void FitToText();

  bool autoSize_ = false;
};

}  // namespace quarvelin
