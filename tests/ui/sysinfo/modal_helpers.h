#pragma once
// Runs checks from inside a window's modal loop and closes it from there.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <functional>

namespace quarvelin::testing {

// Once the modal loop that is about to start runs, calls `inside`, which should close the window.
// A window still open a few seconds later is closed so that a failing test cannot hang.
inline void WhenModalLoopRuns(QDialog& window, std::function<void()> inside) {
  QTimer::singleShot(0, &window, [&window, inside = std::move(inside)] {
    EXPECT_TRUE(window.isVisible());
    inside();
  });
  QTimer::singleShot(5000, &window, [&window] {
    if (!window.isVisible()) return;
    ADD_FAILURE() << "the window was left open";
    window.reject();
  });
}

}  // namespace quarvelin::testing
