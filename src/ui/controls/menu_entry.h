#pragma once

#include <QAction>

namespace quarvelin {

// An entry of a main menu. It never checks or unchecks itself: a user's choice raises Click and
// leaves the check mark as it was; only SetChecked (from a handler) changes it. A checkable entry
// shows its mark; "checked" and "enabled" are QAction's readable properties.
class MenuEntry : public QAction {
  Q_OBJECT

 public:
  MenuEntry(const QString& caption, QObject* parent);

  void SetCheckable(bool checkable) { setCheckable(checkable); }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  void SetCaption(const QString& caption);

 signals:
  void Click();

 private:
  void OnTriggered();

  bool checked_ = false;
};

}  // namespace quarvelin
