#pragma once
// Runs checks from inside a window's modal loop and closes it from there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace quarvelin::testing {

// Once the window's modal loop runs (the window opened now or by a queued menu activation), calls
// `inside`, which should close the window. A window not opened, or still open, a few seconds later
// fails the test and is closed so that a failing test cannot hang.
inline void WhenModalLoopRuns(QDialog& window, std::function<void()> inside) {
  auto* watch = new QTimer(&window);  // owned by the window
  watch->setInterval(1);
  QObject::connect(watch, &QTimer::timeout, &window, [&window, watch, inside = std::move(inside)] {
    if (!window.isVisible()) return;
    watch->stop();
    watch->deleteLater();
    inside();
  });
  watch->start();
  QTimer::singleShot(5000, &window, [&window, watch = QPointer<QTimer>(watch)] {
    if (watch && watch->isActive()) {
      ADD_FAILURE() << "the window was not opened";
      watch->stop();
    }
    if (!window.isVisible()) return;
    ADD_FAILURE() << "the window was left open";
    window.reject();
  });
}

// A menu entry that opens a modal window answers its activation first and opens the window from
// the event loop: this runs that opening (and the modal loop) now.
inline void RunQueuedOpening() { QCoreApplication::sendPostedEvents(); }

}  // namespace quarvelin::testing
