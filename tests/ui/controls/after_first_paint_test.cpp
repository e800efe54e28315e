// Work put off until a window's first paint: it runs once, after that paint and after what the
// paint queued, and never for a window not painted.
#include "ui/controls/after_first_paint.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui_events.h"

namespace quarvelin {
namespace {

// Queues a call at the first paint of the widget, as any paint handler may.
class QueuesAtFirstPaint : public QObject {
 public:
  QueuesAtFirstPaint(QWidget& widget, std::function<void()> call) : QObject(&widget), call_(std::move(call)) {
    widget.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !queued_) {
      queued_ = true;
      QMetaObject::invokeMethod(this, call_, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::function<void()> call_;
  bool queued_ = false;
};

TEST(AfterFirstPaintTest, RunsOnceAfterTheFirstPaintAndAfterWhatThatPaintQueued) {
  QWidget window;
  window.resize(120, 80);
  std::vector<std::string> order;
  // Installed first, so its filter sees the paint after the one of AfterFirstPaint.
  new QueuesAtFirstPaint(window, [&] { order.push_back("queued by the paint"); });
  new AfterFirstPaint(window, [&] { order.push_back("work"); });
  QCoreApplication::processEvents();
  EXPECT_TRUE(order.empty()) << "nothing before the window is painted";

  window.show();
  ASSERT_TRUE(testing::WaitFor([&] { return order.size() >= 2; }));
  window.repaint();
  window.hide();
  window.show();
  ASSERT_TRUE(testing::WaitForExposed(window));
  QCoreApplication::processEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"queued by the paint", "work"}));
}

}  // namespace
}  // namespace quarvelin
