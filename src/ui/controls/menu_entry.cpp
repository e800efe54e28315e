/*
 * Turns QAction's triggered signal into Click, while checked_ keeps the mark last given to
 * SetChecked so that OnTriggered can restore it.
 */
#include "ui/controls/menu_entry.h"

namespace quarvelin {

MenuEntry::MenuEntry(const QString& caption, QObject* parent) : QAction(caption, parent) {
  connect(this, &QAction::triggered, this, &MenuEntry::OnTriggered);
}

void MenuEntry::SetChecked(bool checked) {
  checked_ = checked;
  setChecked(checked);
}

void MenuEntry::SetCaption(const QString& caption) {
  if (caption != text()) setText(caption);
}

void MenuEntry::OnTriggered() {
  setChecked(checked_);  // undo the toggle QAction makes on its own
  if (opensModalWindow_) {
    // With this as context, the queued call is dropped if the entry is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { emit Click(); }, Qt::QueuedConnection);
  } else {
    emit Click();
  }
}

}  // namespace quarvelin
