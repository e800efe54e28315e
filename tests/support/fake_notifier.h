#pragma once

#include <string>
#include <vector>

#include "platform/desktop_notifier.h"

namespace quarvelin::testing {

// A notification area that keeps every message it was handed, in order.
class FakeNotifier : public DesktopNotifier {
 public:
  std::vector<DesktopNotification> sent;

  void Notify(const DesktopNotification& notification) override { sent.push_back(notification); }

  // The summaries sent since the last call, oldest first.
  std::vector<std::string> TakeSummaries() {
    std::vector<std::string> summaries;
    for (const auto& notification : sent) summaries.push_back(notification.summary);
    sent.clear();
    return summaries;
  }
};

}  // namespace quarvelin::testing
