/*
 * Shows the drives of other machines in a tree, filled from a Prometheus server. The timer, the
 * server button and the menu entry lead to RefreshNow, which rereads the settings and sends the
 * queries. TakeReply has the answers parsed on a pool thread and the result passed back to the
 * application's thread, where ShowFleet rebuilds the tree or TellFailure writes the status line.
 * asking_ spans that whole path, so one request runs at a time, and settings_ and warningLevel_
 * stay those of the request.
 */
#include "ui/fleet/fleet_window.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QVBoxLayout>
#include <charconv>

#include "drives/fill_forecast.h"
#include "drives/size_texts.h"
#include "fleet/server_url.h"
#include "settings/profile_text.h"
#include "settings/settings_file.h"

namespace quarvelin {
namespace {

// The order must match the header labels set in the constructor; kColumns is the number of
// columns.
enum Column { kName, kSize, kFree, kUsed, kFullIn, kColumns };
constexpr int kShareRole = Qt::UserRole + 1;   // 0 to 1
constexpr int kWarnedRole = Qt::UserRole + 2;  // at or over the warning level

// The used share as a bar behind its text, red at the warning level.
class UsedBarDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant share = index.data(kShareRole);
    if (share.isValid()) {
      QRect bar = option.rect.adjusted(2, 3, -2, -3);
      // A cell 104 wide leaves 100 after the insets, so a share of 0.5 draws 50. The clamp keeps a
      // share above 1 inside the cell.
      bar.setWidth(static_cast<int>(bar.width() * std::clamp(share.toDouble(), 0.0, 1.0)));
      const bool warned = index.data(kWarnedRole).toBool();
      painter->fillRect(bar, warned ? QColor(Qt::red) : option.palette.color(QPalette::Highlight).lighter(160));
    }
    QStyledItemDelegate::paint(painter, option, index);
  }
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString ClockText(std::int64_t seconds) {
  const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds);
  return time.date() == QDate::currentDate() ? time.toString(QStringLiteral("HH:mm"))
                                             : time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

int WarningLevelIn(const std::string& settings) {
  const std::string_view value = FindProfileValue(settings, "Options", "Warning Level").value_or("90");
  int level = 90;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), level);
  // A missing, unreadable or overflowing number gives 90, and so does one outside 1 to 100, such
  // as 0 or 101.
  return error == std::errc() && level >= 1 && level <= 100 ? level : 90;
}

void FillDrive(QTreeWidgetItem& item, const FleetDrive& drive, int warningLevel) {
  item.setText(kName, Text(drive.mountPoint));
  item.setToolTip(kName, Text(drive.device + " (" + drive.fileSystem + ")"));
  if (drive.unreachable) {
    item.setText(kUsed, QObject::tr("unreachable"));
    return;
  }
  // Such a drive keeps empty cells and no share role, and without a share the delegate draws no
  // bar.
  if (!drive.Measurable()) return;
  item.setText(kSize, Text(MbText(drive.size / 1024)));
  item.setText(kFree, Text(MbText(drive.available / 1024)));
  item.setText(kUsed, QString::number(drive.UsedShare()) + QStringLiteral(" %"));
  item.setData(kUsed, kShareRole, static_cast<double>(drive.UsedShare()) / 100);
  item.setData(kUsed, kWarnedRole, drive.UsedShare() >= warningLevel);
  item.setText(kFullIn, Text(FullInColumnText(drive.forecast)));
  for (const int column : {kSize, kFree, kUsed, kFullIn})
    item.setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace

FleetWindow::FleetWindow(Machine& machine, std::string settingsPath, QWidget* parent)
    : QWidget(parent, Qt::Window), machine_(machine), settingsPath_(std::move(settingsPath)) {
  setObjectName(QStringLiteral("FleetWindow"));
  setWindowTitle(tr("Other Machines"));
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("FleetStatus"));
  status_->setWordWrap(true);
  serverButton_ = new QPushButton(tr("Prometheus Server..."), this);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("FleetTree"));
  tree_->setColumnCount(kColumns);
  tree_->setHeaderLabels({tr("Machine"), tr("Size"), tr("Free"), tr("Used"), tr("Full in")});
  // The view does not take ownership of a delegate; the tree, as its parent, deletes it.
  tree_->setItemDelegateForColumn(kUsed, new UsedBarDelegate(tree_));
  tree_->setUniformRowHeights(true);
  tree_->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
  tree_->header()->setStretchLastSection(false);
  layout->addWidget(status_);
  layout->addWidget(tree_, 1);
  layout->addWidget(serverButton_, 0, Qt::AlignRight);
  resize(640, 480);
  connect(serverButton_, &QPushButton::clicked, this, [this] {
    if (AskForServer()) RefreshNow();
  });
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, &FleetWindow::RefreshNow);
  timer_.start();
}

std::string FleetWindow::ReadSettingsText() {
  const SettingsStorage::Loaded loaded = machine_.storage.Load(settingsPath_);
  return loaded.outcome == SettingsStorage::LoadOutcome::Loaded ? loaded.content : std::string();
}

void FleetWindow::RefreshNow() {
  if (asking_ || !machine_.prometheus) return;
  const std::string text = ReadSettingsText();
  settings_ = FleetSettingsIn(text);
  warningLevel_ = WarningLevelIn(text);
  const CheckedServerUrl url = CheckServerUrl(settings_.prometheusUrl);
  if (!url.error.empty()) {
    status_->setText(settings_.prometheusUrl.empty()
                         ? tr("No Prometheus server is set: choose Prometheus Server... below.")
                         : Text(url.error));
    return;
  }
  PrometheusAsk ask;
  ask.serverUrl = url.url;
  ask.tokenFile = settings_.tokenFile;
  ask.queries = FleetQueries({});
  // Half the interval, so that a silent server can time out before the next tick, which would be
  // skipped while asking_ is set.
  ask.timeout = std::chrono::milliseconds(kRefreshMs / 2);
  // Set before Ask: should a failure be reported within the call itself, setting it afterwards
  // would leave it true and block later refreshes.
  asking_ = true;
  // The window may be gone when the reply comes; the pointer is null then. TakeReply writes to
  // widgets, so the callback has to run on the window's thread.
  QPointer<FleetWindow> self(this);
  machine_.prometheus->Ask(ask, [self](PrometheusReply reply) {
    if (self) self->TakeReply(std::move(reply));
  });
}

void FleetWindow::TakeReply(PrometheusReply reply) {
  if (!reply.failure.empty()) {
    asking_ = false;
    return TellFailure(reply.failure);
  }
  // The answers are read away from the window's thread: a large fleet's take longer than a pass may.
  QPointer<FleetWindow> self(this);
  // Copied out so that the job need not touch the window, which may be deleted meanwhile. The
  // rules have to outlive the job; a null pointer lets every mount through.
  const MountRules* rules = machine_.mountRules;
  QThreadPool::globalInstance()->start([self, rules, bodies = std::move(reply.bodies)] {
    FleetReading reading = ReadFleet(bodies, [rules](std::string_view mountPoint, std::string_view type) {
      return !rules || rules->Listed(mountPoint, type);
    });
    // Posted to qApp and not to the window, so that self is tested on the thread that deletes the
    // window, which then cannot vanish between test and use.
    QMetaObject::invokeMethod(
        qApp,
        [self, reading = std::move(reading)]() mutable {
          if (!self) return;
          self->asking_ = false;
          if (!reading.error.empty()) return self->TellFailure(reading.error);
          self->ShowFleet(std::move(reading.fleet));
        },
        Qt::QueuedConnection);
  });
}

// Said once, in the window, until the server answers again; the figures shown stay with their time.
void FleetWindow::TellFailure(const std::string& failure) {
  if (failureTold_) return;
  failureTold_ = true;
  // Both texts go into one arg call because a URL may hold an escape such as %2F, whose %2 a
  // second call would take for a place marker.
  status_->setText(tr("The Prometheus server at %1 does not answer: %2. The figures below are not current.")
                       .arg(Text(settings_.prometheusUrl), Text(failure)));
}

void FleetWindow::ShowFleet(Fleet fleet) {
  failureTold_ = false;
  // Done before the items are made, since the code below pairs items and machines by position.
  SortWorstFirst(fleet.machines, warningLevel_);
  status_->setText(tr("%1 machines, %2 drives, at %3")
                       .arg(fleet.machines.size())
                       .arg(fleet.DriveCount())
                       .arg(ClockText(fleet.serverTime)));
  tree_->setUpdatesEnabled(false);
  QStringList expanded;
  // The items are rebuilt at each refresh, so the open ones are remembered by machine name.
  for (int i = 0; i < tree_->topLevelItemCount(); ++i)
    if (tree_->topLevelItem(i)->isExpanded()) expanded.push_back(tree_->topLevelItem(i)->text(kName));
  tree_->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(fleet.machines.size()));
  for (const FleetMachine& machine : fleet.machines) {
    auto* item = new QTreeWidgetItem();
    FillMachine(*item, machine);
    items.push_back(item);
  }
  // The items must be in the tree before setExpanded, which has no effect on an item without a
  // view.
  tree_->addTopLevelItems(items);
  // With nothing open, as on the first fill, urgency decides. Otherwise the machines that were
  // open are opened again, and a newly listed one stays closed.
  for (QTreeWidgetItem* item : items)
    item->setExpanded(expanded.isEmpty()
                          ? UrgencyOf(fleet.machines[static_cast<std::size_t>(items.indexOf(item))], warningLevel_) < 3
                          : expanded.contains(item->text(kName)));
  tree_->setUpdatesEnabled(true);
}

void FleetWindow::FillMachine(QTreeWidgetItem& item, const FleetMachine& machine) {
  item.setText(kName, Text(machine.name));
  item.setToolTip(kName, Text(machine.instance));
  if (!machine.answering) {
    item.setText(kUsed, machine.silentSince ? tr("not answering since %1").arg(ClockText(*machine.silentSince))
                                            : tr("not answering"));
    return;
  }
  QList<QTreeWidgetItem*> drives;
  drives.reserve(static_cast<qsizetype>(machine.drives.size()));
  for (const FleetDrive& drive : machine.drives) {
    auto* child = new QTreeWidgetItem();
    FillDrive(*child, drive, warningLevel_);
    drives.push_back(child);
  }
  item.addChildren(drives);
}

bool FleetWindow::AskForServer() {
  std::string text = ReadSettingsText();
  bool accepted = false;
  const QString url = QInputDialog::getText(this, tr("Prometheus Server"),
                                            tr("The URL of the Prometheus server that watches the other machines\n"
                                               "(http:// or https://; a token goes in [Fleet] Token File=):"),
                                            QLineEdit::Normal, Text(FleetSettingsIn(text).prometheusUrl), &accepted);
  if (!accepted) return false;
  const CheckedServerUrl checked = CheckServerUrl(url.trimmed().toStdString());
  if (!checked.error.empty() && !url.trimmed().isEmpty()) {
    QMessageBox::warning(this, tr("Prometheus Server"), Text(checked.error));
    return false;
  }
  // settings_ is left alone here; the refresh that follows a true result reads the new URL from
  // the file.
  if (!machine_.storage.Replace(settingsPath_, WithPrometheusUrl(text, checked.url))) {
    QMessageBox::warning(this, tr("Prometheus Server"), tr("The settings file cannot be written."));
    return false;
  }
  return true;
}

void AddOtherMachinesEntry(QMenu& menu, QAction* before, Machine& machine, QWidget& mainWindow) {
  auto* entry = new QAction(QObject::tr("Other Machines..."), &menu);
  menu.insertAction(before, entry);
  entry->setObjectName(QStringLiteral("OtherMachines1"));
  entry->setStatusTip(QObject::tr("The drives of the machines a Prometheus server watches"));
  // With mainWindow as context the connection ends when it does, so that reference stays valid;
  // machine has to outlive the main window.
  QObject::connect(entry, &QAction::triggered, &mainWindow, [&machine, &mainWindow] {
    // Closing the window merely hides it by default, so a later click finds the same child and
    // shows it again instead of making a second one.
    auto* window = mainWindow.findChild<FleetWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
      const std::string path = machine.storage.Locate(SettingsPathFor(machine.files.ExecutablePath()));
      window = new FleetWindow(machine, path, &mainWindow);
    }
    window->show();
    window->raise();
    window->activateWindow();
    // The timer first fires after a full interval, so a new window would stay empty until then
    // without this call.
    window->RefreshNow();
  });
}

}  // namespace quarvelin
