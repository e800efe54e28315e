#pragma once
// Small stand-ins for Qt Test's event and wait helpers, for the window tests: key and mouse events
// go through the application's event delivery as the window system's would, waits run the loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace quarvelin::testing {

inline void Wait(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Wait(1);
  }
  return true;
}

inline bool WaitForExposed(QWidget& widget) {
  return WaitFor([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); });
}

inline QString KeyText(int key) {
  if (key == Qt::Key_Escape) return QString(QChar(27));
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return QString(QChar('\r'));
  if (key == Qt::Key_Space) return QStringLiteral(" ");
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar('a' + (key - Qt::Key_A)));
  return {};
}

inline void SendKey(QWidget* widget, QEvent::Type type, int key) {
  QKeyEvent event(type, key, Qt::NoModifier, KeyText(key));
  QApplication::sendEvent(widget, &event);
}

inline void KeyClick(QWidget* widget, int key) {
  SendKey(widget, QEvent::KeyPress, key);
  SendKey(widget, QEvent::KeyRelease, key);
}

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

inline void MouseClick(QWidget* widget, QPoint at) {
  SendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

inline void MouseClick(QWidget* widget) { MouseClick(widget, widget->rect().center()); }

// Counts how often a signal is raised (a stand-in for QSignalSpy).
class SignalCount {
 public:
  template <typename Sender, typename Signal>
  SignalCount(Sender* sender, Signal signal) {
    QObject::connect(sender, signal, &context_, [this] { ++count_; });
  }
  int count() const { return count_; }

 private:
  QObject context_;
  int count_ = 0;
};

// The centre of a slider's handle, where a user grabs it.
inline QPoint HandleCentre(QSlider& slider) {
  QStyleOptionSlider option;
  option.initFrom(&slider);
  option.orientation = slider.orientation();
  option.minimum = slider.minimum();
  option.maximum = slider.maximum();
  option.sliderPosition = slider.sliderPosition();
  option.sliderValue = slider.value();
  option.tickPosition = slider.tickPosition();
  return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

}  // namespace quarvelin::testing
