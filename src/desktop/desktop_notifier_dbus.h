#pragma once

#include <QDBusConnection>
#include <optional>

#include "platform/desktop_notifier.h"

namespace quarvelin {

// The freedesktop notification service (org.freedesktop.Notifications) on the session bus, asked
// through Qt's D-Bus module. Each message is one asynchronous Notify call whose answer is not
// awaited; without a bus or a service the call comes to nothing and nothing is reported.
// Needs the application object to exist.
class DBusDesktopNotifier : public DesktopNotifier {
 public:
  // The session bus, connected when the first message is sent.
  DBusDesktopNotifier() = default;
  // Another bus, such as a private one.
  explicit DBusDesktopNotifier(const QDBusConnection& bus) : bus_(bus) {}

  void Notify(const DesktopNotification& notification) override;

 private:
  std::optional<QDBusConnection> bus_;
};

}  // namespace quarvelin
