#pragma once

#include <QPushButton>

namespace quarvelin {

// A push button. In a window (Form) the default button is pressed by Enter unless another
// button has the focus, which is then pressed instead. Hint is the tool tip; the caption's "&"
// marks the mnemonic. Click is QAbstractButton::clicked.
class PushButton : public QPushButton {
  Q_OBJECT

 public:
  PushButton(const QString& caption, QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  void SetHint(const QString& hint);
};

}  // namespace quarvelin
