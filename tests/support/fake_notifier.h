#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/desktop_notifier.h"

namespace quarvelin::testing {

// A notification area that keeps every message it was handed, in order, and lets the test choose
// an action on one as the user would.
class FakeNotifier : public DesktopNotifier {
 public:
  std::vector<DesktopNotification> sent;
  ActionChosen chosen;

  void Notify(const DesktopNotification& notification) override { sent.push_back(notification); }
  void WhenActionChosen(ActionChosen receiver) override { chosen = std::move(receiver); }

  // The user chose the action `key` on a notification with `token`.
  void Choose(const std::string& token, const std::string& key, const std::string& activation = {}) {
    if (chosen) chosen({token, key, activation});
  }

  // The summaries sent since the last call, oldest first.
  std::vector<std::string> TakeSummaries() {
    std::vector<std::string> summaries;
    for (const auto& notification : sent) summaries.push_back(notification.summary);
    sent.clear();
    return summaries;
  }
};

}  // namespace quarvelin::testing
