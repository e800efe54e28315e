#include "ui/controls/timer.h"

namespace quarvelin {

Timer::Timer(int interval, bool enabled, QObject* parent) : QObject(parent), interval_(interval) {
  // Short intervals stand for "as often as the system allows"; precise timers keep them short.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
  if (enabled) BeginCount();
}

void Timer::SetInterval(int milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  if (timer_.isActive()) BeginCount();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == timer_.isActive()) return;
  if (enabled) {
    BeginCount();
  } else {
    timer_.stop();
  }
}

void Timer::BeginCount() {
  timer_.start(interval_);
  ++startCount_;
}

}  // namespace quarvelin
