/*
 * Watches a widget for its first paint event, then posts itself an event whose handling runs the
 * work.
 */
#include "ui/controls/after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <utility>

namespace quarvelin {
namespace {

const QEvent::Type kRunWork = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

AfterFirstPaint::AfterFirstPaint(QWidget& widget, std::function<void()> work)
    : QObject(&widget), work_(std::move(work)) {
  widget.installEventFilter(this);
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && !posted_) {
    posted_ = true;
    watched->removeEventFilter(this);
    // Taken over by the event queue.
    QCoreApplication::postEvent(this, new QEvent(kRunWork), Qt::LowEventPriority);
  }
  // The paint itself must go on to the widget.
  return false;
}

bool AfterFirstPaint::event(QEvent* event) {
  if (event->type() != kRunWork) return QObject::event(event);
  // The member is emptied before the call, so the work cannot run twice, even if it re-enters the
  // event loop.
  if (work_) std::exchange(work_, {})();
  return true;
}

}  // namespace quarvelin
