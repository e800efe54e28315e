#include "desktop/desktop_notifier_dbus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>

namespace quarvelin {
namespace {

// The program's name, its icon in the icon theme and its desktop entry (quarvelin.desktop), by
// which the desktop lets the user silence it.
constexpr char kAppName[] = "Quarvelin";
constexpr char kIconName[] = "quarvelin";
constexpr char kDesktopEntry[] = "quarvelin";
constexpr unsigned char kNormalUrgency = 1;
constexpr unsigned char kCriticalUrgency = 2;
constexpr int kServerDecidesTimeout = -1;
// How long the service may take to say what it offers; the messages waiting meanwhile go out then.
constexpr int kCapabilitiesWaitMs = 5000;

const QString& ServiceName() {
  static const QString name = QStringLiteral("org.freedesktop.Notifications");
  return name;
}
const QString& ObjectPath() {
  static const QString path = QStringLiteral("/org/freedesktop/Notifications");
  return path;
}

QDBusMessage ServiceCall(const QString& method) {
  return QDBusMessage::createMethodCall(ServiceName(), ObjectPath(), ServiceName(), method);
}

// The actions as the service takes them: key and caption, one after the other.
QStringList ActionList(const std::vector<NotificationAction>& actions) {
  QStringList list;
  for (const NotificationAction& action : actions)
    list << QString::fromStdString(action.key) << QString::fromStdString(action.caption);
  return list;
}

QDBusMessage NotifyCall(const DesktopNotification& notification, bool withActions) {
  QDBusMessage call = ServiceCall(QStringLiteral("Notify"));
  const bool critical = notification.urgency == NotificationUrgency::kCritical;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(critical ? kCriticalUrgency : kNormalUrgency));
  call << QString::fromLatin1(kAppName) << 0u << QString::fromLatin1(kIconName)
       << QString::fromStdString(notification.summary) << QString::fromStdString(notification.body)
       << (withActions ? ActionList(notification.actions) : QStringList()) << hints << kServerDecidesTimeout;
  return call;
}

}  // namespace

DBusDesktopNotifier::DBusDesktopNotifier() = default;

DBusDesktopNotifier::DBusDesktopNotifier(const QDBusConnection& bus) : bus_(bus) {}

DBusDesktopNotifier::~DBusDesktopNotifier() = default;

QDBusConnection DBusDesktopNotifier::Bus() const { return bus_ ? *bus_ : QDBusConnection::sessionBus(); }

void DBusDesktopNotifier::WhenActionChosen(ActionChosen chosen) { chosen_ = std::move(chosen); }

void DBusDesktopNotifier::Notify(const DesktopNotification& notification) {
  const QDBusConnection bus = Bus();
  if (!bus.isConnected()) return;
  if (notification.actions.empty() || actions_ == Actions::kNotOffered) {
    Send(bus, notification, false);
  } else if (actions_ == Actions::kOffered) {
    Send(bus, notification, true);
  } else if (waiting_.size() < kMaxWaiting) {
    waiting_.push_back(notification);
    if (actions_ == Actions::kUnknown) AskCapabilities(bus);
  } else {
    Send(bus, notification, false);
  }
}

void DBusDesktopNotifier::AskCapabilities(const QDBusConnection& bus) {
  actions_ = Actions::kAsking;
  auto* answer = new QDBusPendingCallWatcher(
      bus.asyncCall(ServiceCall(QStringLiteral("GetCapabilities")), kCapabilitiesWaitMs), this);
  connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    TakeCapabilities(*watcher);
  });
}

// Without an answer the messages go out as they would without actions, and the next message with
// actions asks again (a service may start later).
void DBusDesktopNotifier::TakeCapabilities(QDBusPendingCallWatcher& answer) {
  const QDBusPendingReply<QStringList> reply = answer;
  if (reply.isError()) {
    actions_ = Actions::kUnknown;
  } else {
    actions_ = reply.value().contains(QStringLiteral("actions")) ? Actions::kOffered : Actions::kNotOffered;
    server_ = reply.reply().service();
  }
  const std::vector<DesktopNotification> waiting = std::move(waiting_);
  waiting_.clear();
  const QDBusConnection bus = Bus();
  for (const DesktopNotification& notification : waiting) Send(bus, notification, actions_ == Actions::kOffered);
}

void DBusDesktopNotifier::Send(const QDBusConnection& bus, const DesktopNotification& notification, bool withActions) {
  withActions = withActions && !notification.actions.empty();
  if (withActions) Listen(bus);
  QDBusPendingCall call = bus.asyncCall(NotifyCall(notification, withActions));
  // Without actions the answer (the notification's id, or an error where no service runs) is of no use.
  if (!withActions) return;
  auto* answer = new QDBusPendingCallWatcher(call, this);
  connect(answer, &QDBusPendingCallWatcher::finished, this,
          [this, token = notification.token](QDBusPendingCallWatcher* watcher) {
            watcher->deleteLater();
            TakeNotifyAnswer(*watcher, token);
          });
}

// The id the service gave the notification. An answer from another service than the one asked for
// its capabilities means the service was replaced: its capabilities are asked again next time, and
// the notifications of the one before are forgotten.
void DBusDesktopNotifier::TakeNotifyAnswer(QDBusPendingCallWatcher& answer, const std::string& token) {
  const QDBusPendingReply<uint> reply = answer;
  const bool asking = actions_ == Actions::kAsking;
  if (reply.isError()) {
    if (!asking) actions_ = Actions::kUnknown;
    return;
  }
  const QString server = reply.reply().service();
  if (server != server_ && !asking) {
    actions_ = Actions::kUnknown;
    server_ = server;
  }
  std::erase_if(shown_, [&](const Shown& shown) { return shown.server != server || shown.id == reply.value(); });
  if (shown_.size() >= kMaxShown) shown_.erase(shown_.begin());
  shown_.push_back({reply.value(), server, token, {}});
}

// The service's signals, from whichever service: each is matched to a notification by id and sender.
void DBusDesktopNotifier::Listen(const QDBusConnection& bus) {
  if (listening_) return;
  listening_ = true;
  QDBusConnection connection = bus;
  connection.connect(QString(), ObjectPath(), ServiceName(), QStringLiteral("ActionInvoked"), this,
                     SLOT(TakeActionInvoked(uint, QString, QDBusMessage)));
  connection.connect(QString(), ObjectPath(), ServiceName(), QStringLiteral("ActivationToken"), this,
                     SLOT(TakeActivationToken(uint, QString, QDBusMessage)));
  connection.connect(QString(), ObjectPath(), ServiceName(), QStringLiteral("NotificationClosed"), this,
                     SLOT(TakeNotificationClosed(uint, uint, QDBusMessage)));
}

DBusDesktopNotifier::Shown* DBusDesktopNotifier::ShownOf(uint id, const QDBusMessage& signal) {
  const auto found = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& shown) {
    return shown.id == id && shown.server == signal.service();
  });
  return found != shown_.end() ? &*found : nullptr;
}

void DBusDesktopNotifier::TakeActivationToken(uint id, const QString& token, const QDBusMessage& signal) {
  if (Shown* shown = ShownOf(id, signal)) shown->activation = token.toStdString();
}

void DBusDesktopNotifier::TakeActionInvoked(uint id, const QString& key, const QDBusMessage& signal) {
  Shown* shown = ShownOf(id, signal);
  if (shown == nullptr) return;
  ChosenAction chosen{shown->token, key.toStdString(), std::move(shown->activation)};
  shown->activation.clear();  // a token lets one window come forward once
  if (chosen_) chosen_(chosen);
}

void DBusDesktopNotifier::TakeNotificationClosed(uint id, uint, const QDBusMessage& signal) {
  std::erase_if(shown_, [&](const Shown& shown) { return shown.id == id && shown.server == signal.service(); });
}

}  // namespace quarvelin
