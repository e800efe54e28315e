#pragma once

// Start-up timing for whole-process benchmarks: once the watched widget has been painted with its
// content ready, the process writes the monotonic clock (nanoseconds) to stdout and ends at once,
// so that the parent measures exec to the first painted window.
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <utility>

namespace quarvelin::bench {

class FirstPaint : public QObject {
 public:
  FirstPaint(QWidget* watched, std::function<bool()> ready) : ready_(std::move(ready)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_ && ready_()) {
      seen_ = true;
      // After this paint has been done.
      QTimer::singleShot(0, watched, [] { Report(); });
    }
    return false;
  }

 private:
  static void Report() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    std::_Exit(0);
  }

  std::function<bool()> ready_;
  bool seen_ = false;
};

}  // namespace quarvelin::bench
