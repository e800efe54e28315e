/*
 * Sets up a button that takes focus by Tab or click and acts as its dialog's default while
 * focused.
 */
#include "ui/controls/push_button.h"

namespace quarvelin {

PushButton::PushButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAutoDefault(true);
}

void PushButton::SetCaption(const QString& caption) {
  if (caption != text()) setText(caption);
}

void PushButton::SetHint(const QString& hint) {
  if (hint != toolTip()) setToolTip(hint);
}

}  // namespace quarvelin
