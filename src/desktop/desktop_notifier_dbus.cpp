#include "desktop/desktop_notifier_dbus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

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

QDBusMessage NotifyCall(const DesktopNotification& notification) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  const bool critical = notification.urgency == NotificationUrgency::kCritical;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(critical ? kCriticalUrgency : kNormalUrgency));
  call << QString::fromLatin1(kAppName) << 0u << QString::fromLatin1(kIconName)
       << QString::fromStdString(notification.summary) << QString::fromStdString(notification.body) << QStringList()
       << hints << kServerDecidesTimeout;
  return call;
}

}  // namespace

void DBusDesktopNotifier::Notify(const DesktopNotification& notification) {
  const QDBusConnection bus = bus_ ? *bus_ : QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // The answer (the notification's id, or an error where no service runs) is of no use here.
  bus.asyncCall(NotifyCall(notification));
}

}  // namespace quarvelin
