// How the window of what fills a drive ends a scan that cannot go on, with a scripted scan.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <vector>

#include "scripted_usage_scan.h"
#include "ui/controls/handler_guard.h"
#include "ui/usage/usage_window.h"

namespace quarvelin {
namespace {

// A broken scan helper is said once in the error box and on the status line.
TEST(UsageWindowScanEnd, ABrokenScanHelperIsOneErrorBox) {
  std::vector<QString> shown;
  SetErrorBoxSink([&](const QString& message) { shown.push_back(message); });
  testing::ScriptedUsageScanner scanner;
  UsageWindow window({"D: (/home)", "/home", 1000}, scanner, nullptr);
  scanner.last->progress.state = ScanProgress::State::kHelperFailed;
  scanner.last->progress.failure = "the scan helper /x/quarvelin-scan does not answer";
  scanner.last->alive = false;
  window.TakeNews();
  window.TakeNews();
  SetErrorBoxSink(nullptr);
  const QString message = "The drive cannot be scanned: the scan helper /x/quarvelin-scan does not answer";
  EXPECT_EQ(shown, std::vector<QString>{message});
  EXPECT_EQ(window.StatusLine()->text(), message);
  EXPECT_FALSE(window.StopButton()->isEnabled());
}

}  // namespace
}  // namespace quarvelin
