/*
 * Raises Click from both user clicks and state changes made in code.
 */
#include "ui/controls/check_box.h"

namespace quarvelin {

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, &CheckBox::Click);
}

void CheckBox::SetChecked(bool checked) {
  if (checked == isChecked()) return;
  setChecked(checked);
  // QCheckBox's setChecked does not emit clicked, so Click is raised here.
  emit Click();
}

}  // namespace quarvelin
