// The Qt window system facts on the offscreen platform the window tests run on.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "desktop/window_system_linux.h"

namespace quarvelin {
namespace {

TEST(QtWindowSystemTest, ReportsTheScreenAndNoTranslucencyOffscreen) {
  QtWindowSystem windows;
  EXPECT_GT(windows.ScreenWidth(), 0);
  EXPECT_GT(windows.ScreenHeight(), 0);
  EXPECT_GT(windows.VerticalScrollBarWidth(), 0);
  ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
  EXPECT_FALSE(windows.SupportsTranslucency());
}

}  // namespace
}  // namespace quarvelin
