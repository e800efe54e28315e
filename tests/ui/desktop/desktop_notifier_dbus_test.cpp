// The D-Bus notifier against a notification service of the test's own on a private session bus,
// with the main window on a scripted machine sending through it; and with no service or no bus
// at all, where nothing may happen and nothing may be printed.
#include "desktop/desktop_notifier_dbus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../main/main_window_fixture.h"
#include "scripted_machine.h"
#include "ui/main/form1.h"
#include "ui_events.h"

namespace quarvelin::testing {
namespace {

// A session bus of the test's own, ended with the test. Its configuration names no service
// folders, so no notification daemon installed on the machine is started on it.
constexpr char kBusConfiguration[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty() || !folder_.isValid()) return;
    QFile configuration(folder_.filePath(QStringLiteral("bus.conf")));
    if (!configuration.open(QIODevice::WriteOnly) || configuration.write(kBusConfiguration) < 0) return;
    configuration.close();
    daemon_.start(program, {QStringLiteral("--config-file=") + configuration.fileName(), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted()) return;
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateSessionBus() {
    daemon_.terminate();
    daemon_.waitForFinished();
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Empty when the bus could not be started.
  const QString& Address() const { return address_; }

 private:
  QTemporaryDir folder_;
  QProcess daemon_;
  QString address_;
};

// One Notify call as the service received it.
struct Received {
  QString appName;
  uint replacesId = 0;
  QString appIcon;
  QString summary;
  QString body;
  QStringList actions;
  QVariantMap hints;
  int expireTimeout = 0;
};

// org.freedesktop.Notifications, as far as Notify and GetCapabilities go: notes each call and
// answers Notify with an id. Without capabilities set, GetCapabilities is unknown to it.
class NotificationService : public QDBusVirtualObject {
 public:
  std::vector<Received> received;
  std::optional<QStringList> capabilities;
  int capabilityQuestions = 0;

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String("org.freedesktop.Notifications")) return false;
    if (message.member() == QLatin1String("GetCapabilities")) {
      ++capabilityQuestions;
      if (!capabilities) return false;
      connection.send(message.createReply(QVariant(*capabilities)));
      return true;
    }
    if (message.member() != QLatin1String("Notify") || message.signature() != QLatin1String("susssasa{sv}i")) {
      return false;
    }
    const QVariantList args = message.arguments();
    Received call;
    call.appName = args[0].toString();
    call.replacesId = args[1].toUInt();
    call.appIcon = args[2].toString();
    call.summary = args[3].toString();
    call.body = args[4].toString();
    call.actions = args[5].toStringList();
    args[6].value<QDBusArgument>() >> call.hints;
    call.expireTimeout = args[7].toInt();
    received.push_back(call);
    connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(received.size()))));
    return true;
  }
};

// Everything written to the process's standard error while it lives.
class StandardErrorCapture {
 public:
  StandardErrorCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StandardErrorCapture() {
    Restore();
    std::fclose(file_);
  }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  std::string Text() {
    Restore();
    std::string text;
    std::rewind(file_);
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

  std::FILE* file_;
  int saved_;
};

// Gives a scripted drive the whole share in use.
void SetUsed(ScriptedMachine& machine, char letter, int percent) {
  ScriptedDrive& drive = machine.drives.Drive(letter);
  drive.freeBytes = *drive.totalBytes * (100 - percent) / 100;
}

// Lets the bus deliver for a while; used where nothing is to arrive.
void LetTheBusDeliver() {
  for (int round = 0; round < 20; ++round) Wait(10);
}

class DesktopNotifierDBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bus.Address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    AddUsualDrives(scripted.drives);  // C: 75 % full, D: 25 %, E: 50 %
  }
  void TearDown() override {
    form.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
  }

  void StartService() {
    QDBusConnection connection = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("notification-service"));
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
  }
  // A signal of the notification service, sent from the connection named (another one than the
  // service's is a stranger pretending to be it).
  void Signal(const char* name, const QVariantList& arguments,
              const QString& from = QStringLiteral("notification-service")) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                   QStringLiteral("org.freedesktop.Notifications"), QString::fromLatin1(name));
    signal.setArguments(arguments);
    ASSERT_TRUE(QDBusConnection::connectToBus(bus.Address(), from).send(signal));
  }
  void Invoke(uint id, const char* key, const QString& from = QStringLiteral("notification-service")) {
    Signal("ActionInvoked", {QVariant::fromValue(id), QString::fromLatin1(key)}, from);
  }
  void Close(uint id) { Signal("NotificationClosed", {QVariant::fromValue(id), QVariant::fromValue(2u)}); }
  // The drives' folders, so that their notifications can carry actions.
  void GiveFolders() {
    scripted.drives.Drive('C').rootFolder = "/";
    scripted.drives.Drive('D').rootFolder = "/data";
    scripted.drives.Drive('E').rootFolder = "/mnt/share";
  }
  // The main window, sending through the D-Bus notifier on the private bus.
  void ShowWindow() {
    notifier =
        std::make_unique<DBusDesktopNotifier>(QDBusConnection::connectToBus(bus.Address(), QStringLiteral("program")));
    scripted.services.notifier = notifier.get();
    form = std::make_unique<TForm1>(scripted.services);
    form->Timer_Refresh->Stop();
    form->show();
  }
  void Tick() { form->Timer_RefreshTimer(form->Timer_Refresh); }
  bool WaitForCalls(std::size_t count) {
    return WaitFor([&] { return service.received.size() >= count; }, 10000);
  }

  PrivateSessionBus bus;
  NotificationService service;
  ScriptedMachine scripted;
  std::unique_ptr<DBusDesktopNotifier> notifier;
  std::unique_ptr<TForm1> form;
};

TEST_F(DesktopNotifierDBusTest, ServiceReceivesOneNotifyCallPerCrossing) {
  StartService();
  SetUsed(scripted, 'C', 95);
  ShowWindow();  // level 90
  ASSERT_TRUE(WaitForCalls(1));
  const Received& first = service.received[0];
  EXPECT_EQ(first.appName, QStringLiteral("Quarvelin"));
  EXPECT_EQ(first.replacesId, 0u);
  EXPECT_EQ(first.appIcon, QStringLiteral("quarvelin"));
  EXPECT_EQ(first.summary, QStringLiteral("C: (SYSTEM) is 95 % full"));
  EXPECT_EQ(first.body, QStringLiteral("2 048 MB free"));
  EXPECT_TRUE(first.actions.isEmpty());
  EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")), QVariant(QStringLiteral("quarvelin")));
  const QVariant urgency = first.hints.value(QStringLiteral("urgency"));
  EXPECT_EQ(urgency.metaType(), QMetaType::fromType<uchar>()) << "urgency is a byte";
  EXPECT_EQ(urgency.value<uchar>(), 1) << "normal";
  EXPECT_EQ(first.expireTimeout, -1);

  Tick();
  SetUsed(scripted, 'C', 80);  // back below the level
  Tick();
  SetUsed(scripted, 'C', 99);
  Tick();
  ASSERT_TRUE(WaitForCalls(2));
  EXPECT_EQ(service.received[1].summary, QStringLiteral("C: (SYSTEM) is 99 % full"));
  EXPECT_EQ(service.received[1].hints.value(QStringLiteral("urgency")).value<uchar>(), 2) << "critical";

  scripted.drives.Drive('C').reachCode = kBadNetPath;
  Tick();
  scripted.drives.Drive('C').reachCode = kEntryFound;
  Tick();
  form->TrackBar2->SetPosition(50);  // D: 25 % stays below, E: 50 % reaches it
  Tick();
  ASSERT_TRUE(WaitForCalls(3));
  LetTheBusDeliver();
  ASSERT_EQ(service.received.size(), 3u) << "C: came back from unreachable still above the level: nothing new";
  EXPECT_EQ(service.received[2].summary, QStringLiteral("E: (share) is 50 % full"));
}

const QStringList kActions{QStringLiteral("what-fills"), QStringLiteral("What fills it"), QStringLiteral("open"),
                           QStringLiteral("Open folder")};

// The service is asked once what it offers; the messages carry the actions only where it says
// "actions", and are otherwise as they always were.
class NotifyActionsTest : public DesktopNotifierDBusTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NotifyActionsTest, NotifyCarriesTheActionsOnlyWhereTheServiceOffersThem) {
  const bool offered = GetParam();
  service.capabilities =
      offered ? QStringList{QStringLiteral("body"), QStringLiteral("actions")} : QStringList{QStringLiteral("body")};
  StartService();
  GiveFolders();
  SetUsed(scripted, 'C', 95);
  ShowWindow();
  ASSERT_TRUE(WaitForCalls(1));
  EXPECT_EQ(service.received[0].summary, QStringLiteral("C: (SYSTEM) is 95 % full"));
  EXPECT_EQ(service.received[0].actions, offered ? kActions : QStringList());
  EXPECT_EQ(service.received[0].hints.value(QStringLiteral("desktop-entry")), QVariant(QStringLiteral("quarvelin")));
  form->TrackBar2->SetPosition(50);  // E: 50 % reaches it
  Tick();
  ASSERT_TRUE(WaitForCalls(2));
  EXPECT_EQ(service.received[1].actions, offered ? kActions : QStringList());
  EXPECT_EQ(service.capabilityQuestions, 1);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutActions, NotifyActionsTest, ::testing::Bool());

// The service's signals: an activation token, then the actions; the notification is found by its
// id and its sender, and forgotten once closed.
TEST_F(DesktopNotifierDBusTest, ActionsInvokedOnTheServiceOpenWhatFillsAndTheFolderOfTheRightDrive) {
  service.capabilities = QStringList{QStringLiteral("actions")};
  StartService();
  GiveFolders();
  SetUsed(scripted, 'C', 95);
  ShowWindow();
  ASSERT_TRUE(WaitForCalls(1));
  ASSERT_TRUE(WaitFor([&] { return notifier->ShownCount() == 1; }, 10000));

  Signal("ActivationToken", {QVariant::fromValue(1u), QStringLiteral("token-1")});
  Invoke(1, "what-fills");
  ASSERT_TRUE(WaitFor([&] { return !scripted.usageScanner.started.empty(); }, 10000));
  EXPECT_EQ(scripted.usageScanner.started, std::vector<std::string>{"/"});
  EXPECT_EQ(scripted.windows.activationTokens, std::vector<std::string>{"token-1"});
  bool shown = false;
  for (QWidget* window : QApplication::topLevelWidgets())
    shown = shown || (window->isVisible() && window->windowTitle() == QStringLiteral("What fills C: (SYSTEM)"));
  EXPECT_TRUE(shown);

  Invoke(1, "open");
  ASSERT_TRUE(WaitFor([&] { return !scripted.fileManager.opened.empty(); }, 10000));
  EXPECT_EQ(scripted.fileManager.opened, std::vector<std::string>{"/"});
  EXPECT_EQ(scripted.windows.activationTokens.back(), "") << "a token is used once";

  // A stranger's signal, a closed notification and an unknown id do nothing; the service's own
  // action on E:'s notification, sent after them, shows they were taken and left.
  Close(1);
  ASSERT_TRUE(WaitFor([&] { return notifier->ShownCount() == 0; }, 10000));
  form->TrackBar2->SetPosition(50);  // E: 50 % reaches it
  Tick();
  ASSERT_TRUE(WaitForCalls(2));
  ASSERT_TRUE(WaitFor([&] { return notifier->ShownCount() == 1; }, 10000));
  QDBusConnection::connectToBus(bus.Address(), QStringLiteral("stranger"));
  Invoke(2, "open", QStringLiteral("stranger"));
  Invoke(1, "open");
  Invoke(77, "open");
  Invoke(2, "open");
  ASSERT_TRUE(WaitFor([&] { return scripted.fileManager.opened.size() >= 2; }, 10000));
  LetTheBusDeliver();
  EXPECT_EQ(scripted.fileManager.opened, (std::vector<std::string>{"/", "/mnt/share"}));

  // E: gone from the list: its action does nothing.
  scripted.drives.Remove('E');
  Tick();
  Invoke(2, "open");
  Invoke(2, "what-fills");
  Close(2);
  ASSERT_TRUE(WaitFor([&] { return notifier->ShownCount() == 0; }, 10000));
  EXPECT_EQ(scripted.fileManager.opened.size(), 2u);
  EXPECT_EQ(scripted.usageScanner.started.size(), 1u);
}

// A service that never says its notifications closed: the notifier keeps the latest ones only.
TEST_F(DesktopNotifierDBusTest, NotificationsNeverClosedAreKeptUpToALimit) {
  service.capabilities = QStringList{QStringLiteral("actions")};
  StartService();
  notifier =
      std::make_unique<DBusDesktopNotifier>(QDBusConnection::connectToBus(bus.Address(), QStringLiteral("program")));
  std::vector<std::string> chosen;
  notifier->WhenActionChosen([&](const ChosenAction& action) { chosen.push_back(action.token + " " + action.key); });
  const std::size_t sent = DBusDesktopNotifier::kMaxShown + 6;
  for (std::size_t n = 1; n <= sent; ++n) {
    DesktopNotification notice;
    notice.summary = "notice " + std::to_string(n);
    notice.actions = {{"open", "Open folder"}};
    notice.token = "drive " + std::to_string(n);
    notifier->Notify(notice);
    if (n == 1) {
      ASSERT_TRUE(WaitForCalls(1));  // the capabilities are known from here on
    }
  }
  ASSERT_TRUE(WaitForCalls(sent));
  ASSERT_TRUE(WaitFor([&] { return notifier->ShownCount() == DBusDesktopNotifier::kMaxShown; }, 10000));
  Invoke(1, "open");  // forgotten: the oldest
  Invoke(static_cast<uint>(sent), "open");
  ASSERT_TRUE(WaitFor([&] { return !chosen.empty(); }, 10000));
  EXPECT_EQ(chosen, std::vector<std::string>{"drive " + std::to_string(sent) + " open"});
}

// No service when the first message goes out: the next one asks the service that has started since.
TEST_F(DesktopNotifierDBusTest, AServiceThatStartsLaterIsAskedWithTheNextMessage) {
  GiveFolders();
  SetUsed(scripted, 'C', 95);
  ShowWindow();
  LetTheBusDeliver();
  service.capabilities = QStringList{QStringLiteral("actions")};
  StartService();
  form->TrackBar2->SetPosition(50);  // E: 50 % reaches it
  Tick();
  ASSERT_TRUE(WaitFor(
      [&] { return !service.received.empty() && service.received.back().summary.startsWith(QStringLiteral("E:")); },
      10000));
  EXPECT_EQ(service.received.back().actions, kActions);
}

TEST_F(DesktopNotifierDBusTest, WithoutANotificationServiceNothingHappensAndNothingIsPrinted) {
  SetUsed(scripted, 'C', 95);
  StandardErrorCapture standardError;
  ShowWindow();
  form->TrackBar2->SetPosition(20);
  Tick();
  LetTheBusDeliver();
  form.reset();
  EXPECT_EQ(standardError.Text(), "");
}

// Runs alone in its process (as ctest runs every test): the session bus is set up on first use.
TEST(DesktopNotifierWithoutBusTest, NothingHappensAndNothingIsPrinted) {
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quarvelin-test/bus");
  ScriptedMachine scripted;
  AddUsualDrives(scripted.drives);
  SetUsed(scripted, 'C', 99);
  DBusDesktopNotifier notifier;
  scripted.services.notifier = &notifier;
  StandardErrorCapture standardError;
  {
    TForm1 form(scripted.services);
    form.Timer_Refresh->Stop();
    form.show();
    form.TrackBar2->SetPosition(20);
    form.Timer_RefreshTimer(form.Timer_Refresh);
    LetTheBusDeliver();
  }
  EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
  EXPECT_EQ(standardError.Text(), "");
}

}  // namespace
}  // namespace quarvelin::testing
