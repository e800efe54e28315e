#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_notifier.h"

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace quarvelin {

// The freedesktop notification service (org.freedesktop.Notifications) on the session bus, asked
// through Qt's D-Bus module. Each message is one asynchronous Notify call; without a bus or a
// service the call comes to nothing and nothing is reported. Nothing here waits for the service.
//
// A message with actions first needs the service's capabilities, asked once, asynchronously (the
// message waits for the answer, up to kMaxWaiting messages; more go out without actions); a service
// that did not answer is asked again with the next one.
// Actions go out only where the capabilities include "actions". The ids of the program's own
// notifications shown with actions are kept until the service says they closed (at most
// kMaxShown of them); an action invoked on one of them, from the service that showed it, is
// reported with the activation token the service passed just before (ActivationToken).
// Needs the application object to exist.
class DBusDesktopNotifier : public QObject, public DesktopNotifier {
  Q_OBJECT

 public:
  static constexpr std::size_t kMaxShown = 64;
  static constexpr std::size_t kMaxWaiting = 64;

  // The session bus, connected when the first message is sent.
  DBusDesktopNotifier();
  // Another bus, such as a private one.
  explicit DBusDesktopNotifier(const QDBusConnection& bus);
  ~DBusDesktopNotifier() override;

  void Notify(const DesktopNotification& notification) override;
  void WhenActionChosen(ActionChosen chosen) override;

  // The notifications with actions the service shows, as far as this notifier knows.
  std::size_t ShownCount() const { return shown_.size(); }

 private Q_SLOTS:
  void TakeActionInvoked(uint id, const QString& key, const QDBusMessage& signal);
  void TakeActivationToken(uint id, const QString& token, const QDBusMessage& signal);
  void TakeNotificationClosed(uint id, uint reason, const QDBusMessage& signal);

 private:
  enum class Actions { kUnknown, kAsking, kOffered, kNotOffered };
  // One notification with actions the service shows.
  struct Shown {
    uint id = 0;
    QString server;  // the unique bus name of the service that showed it
    std::string token;
    std::string activation;  // passed by the service for the next action
  };

  QDBusConnection Bus() const;
  void AskCapabilities(const QDBusConnection& bus);
  void TakeCapabilities(QDBusPendingCallWatcher& answer);
  void Send(const QDBusConnection& bus, const DesktopNotification& notification, bool withActions);
  void TakeNotifyAnswer(QDBusPendingCallWatcher& answer, const std::string& token);
  void Listen(const QDBusConnection& bus);
  Shown* ShownOf(uint id, const QDBusMessage& signal);

  std::optional<QDBusConnection> bus_;
  Actions actions_ = Actions::kUnknown;
  QString server_;                            // the service whose capabilities are known
  std::vector<DesktopNotification> waiting_;  // messages with actions waiting for the capabilities
  std::vector<Shown> shown_;                  // oldest first
  bool listening_ = false;
  ActionChosen chosen_;
};

}  // namespace quarvelin
