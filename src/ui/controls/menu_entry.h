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
  // An entry that opens a modal window raises Click only after its activation has returned to
  // whoever made it (the menu, a shortcut, an assistive tool's call), so that the window's modal
  // loop never runs inside that call and the caller gets its answer at once.
  void SetOpensModalWindow(bool opens) { opensModalWindow_ = opens; }

 signals:
  void Click();

 private:
  void OnTriggered();

  bool checked_ = false;
  bool opensModalWindow_ = false;
};

}  // namespace quarvelin
