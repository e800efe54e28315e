#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quarvelin {

enum class NotificationUrgency { kNormal, kCritical };

// Something the user can do from a notification: a button or entry the desktop shows on it.
struct NotificationAction {
  std::string key;      // the program's own name of the action, handed back when chosen
  std::string caption;  // what the desktop shows
};

// One message for the desktop's notification area. Texts are UTF-8.
struct DesktopNotification {
  DesktopNotification() = default;
  DesktopNotification(std::string summaryText, std::string bodyText,
                      NotificationUrgency level = NotificationUrgency::kNormal)
      : summary(std::move(summaryText)), body(std::move(bodyText)), urgency(level) {}

  std::string summary;
  std::string body;
  NotificationUrgency urgency = NotificationUrgency::kNormal;
  // Offered only where the desktop shows actions; elsewhere the message goes out without them.
  std::vector<NotificationAction> actions;
  // The sender's own name for what the message is about, handed back with a chosen action.
  std::string token;
};

// An action the user chose on one of the program's notifications.
struct ChosenAction {
  std::string token;  // the notification's token
  std::string key;    // the action's key
  // The desktop's permission to bring a window of the program to the front (an activation token);
  // empty where it gave none.
  std::string activation;
};

// The desktop's notification service.
class DesktopNotifier {
 public:
  using ActionChosen = std::function<void(const ChosenAction& chosen)>;

  virtual ~DesktopNotifier() = default;
  // Hands the message to the desktop without waiting for it. Where the desktop has no notification
  // service the message is dropped silently.
  virtual void Notify(const DesktopNotification& notification) = 0;
  // Where the desktop offers actions, each one the user chooses on a notification of this notifier
  // is reported to `chosen`, from the event loop. Replaces an earlier receiver; none: not reported.
  virtual void WhenActionChosen(ActionChosen chosen) { (void)chosen; }
};

}  // namespace quarvelin
