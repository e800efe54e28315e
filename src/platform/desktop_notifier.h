#pragma once

#include <string>

namespace quarvelin {

enum class NotificationUrgency { kNormal, kCritical };

// One message for the desktop's notification area. Texts are UTF-8.
struct DesktopNotification {
  std::string summary;
  std::string body;
  NotificationUrgency urgency = NotificationUrgency::kNormal;
};

// The desktop's notification service.
class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // Hands the message to the desktop without waiting for it. Where the desktop has no notification
  // service the message is dropped silently.
  virtual void Notify(const DesktopNotification& notification) = 0;
};

}  // namespace quarvelin
