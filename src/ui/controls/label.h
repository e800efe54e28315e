#pragma once

#include <QLabel>
#include <QPointer>

namespace quarvelin {

// A static text. Either it sizes itself to its text (width of the text, height of the font),
// keeping its left edge, or for right-aligned text its right edge, or for centred text its
// middle; or it keeps a fixed size and aligns its text inside. Text is always plain (never
// rich text). Setting the text it already shows does nothing. Its background is the parent's
// unless SetOwnBackground gives it one. Text and enabled state are QLabel's properties.
// Screen readers get its text (or its accessible name where one is set); a value label can be
// labelled by its caption and read on with a second label, as one value.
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

  // This label shows the value that `caption` names (the labelled-by relation, the caption's
  // label-for relation); with `continuation` its value reads on with that label's text, so the
  // pair is read "Total Space:" "270 553 174 016 bytes, 258 019 MB".
  void SetReadAs(Label* caption, Label* continuation = nullptr);
  Label* Caption() const { return caption_; }
  // The text screen readers are given: the accessible name where one is set, else the text and
  // the continuation's text, each with its runs of blanks read as one.
  QString Reading() const;

 private:
  void FitToText();

  bool autoSize_ = false;
  QPointer<Label> caption_;
  QPointer<Label> continuation_;
  QPointer<Label> continues_;  // the label whose value this one's text continues
};

}  // namespace quarvelin
