#pragma once

#include <QObject>
#include <functional>

class QEvent;
class QWidget;

namespace quarvelin {

// Runs a piece of work once, after a widget's first paint: from a posted event of low priority,
// so that it waits for everything that paint has queued as well. What the first paint does not show
// is made this way, and the window is on screen before it. Owned by the widget; a widget never
// painted never runs the work.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget& widget, std::function<void()> work);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::function<void()> work_;
  bool posted_ = false;
};

}  // namespace quarvelin
