#pragma once

#include <QCheckBox>

namespace quarvelin {

// A check box whose Click is raised by the user's click and by every change of the check mark
// made from code through SetChecked; setting the state it already has raises nothing.
// The check mark is QCheckBox's readable "checked" property, the hint its tool tip.
class CheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit CheckBox(const QString& text, QWidget* parent = nullptr);

  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked);

 signals:
  void Click();
};

}  // namespace quarvelin
