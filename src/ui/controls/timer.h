#pragma once

#include <QObject>
#include <QTimer>

namespace quarvelin {

// A window timer: an interval and a running state, ticking on the user-interface thread.
// Setting a different interval while it runs restarts its count; the same interval leaves the
// count alone. Starting a running timer changes nothing; Stop then Start counts afresh.
// StartCount tells how often a count began (for tests, without measuring time).
class Timer : public QObject {
  Q_OBJECT
  Q_PROPERTY(int interval READ Interval WRITE SetInterval)
  Q_PROPERTY(bool enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(int startCount READ StartCount)

 public:
  Timer(int interval, bool enabled, QObject* parent);

  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);
  bool Enabled() const { return timer_.isActive(); }
  void SetEnabled(bool enabled);
  void Start() { SetEnabled(true); }
  void Stop() { SetEnabled(false); }
  int StartCount() const { return startCount_; }

 signals:
  void Tick();

 private:
  void BeginCount();

  QTimer timer_;
  int interval_;
  int startCount_ = 0;
};

}  // namespace quarvelin
