#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <string>

#include "fleet/fleet_queries.h"
#include "platform/machine.h"
#include "settings/fleet_settings.h"

namespace quarvelin {

// "Other Machines": every machine a Prometheus server watches, then its drives, the most urgent
// machines first; asked again every 30 seconds without holding the window.
class FleetWindow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 30000;

  FleetWindow(Machine& machine, std::string settingsPath, QWidget* parent);

  // Reads the server and token file from the settings file and asks at once (unless a question
  // is still on its way).
  void RefreshNow();
  // The dialog that sets the server's URL in the settings file; false when cancelled.
  bool AskForServer();
  QTreeWidget& Tree() { return *tree_; }
  QString Status() const { return status_->text(); }
  bool Asking() const { return asking_; }

 private:
  void TakeReply(PrometheusReply reply);
  void ShowFleet(Fleet fleet);
  void TellFailure(const std::string& failure);
  void FillMachine(QTreeWidgetItem& item, const FleetMachine& machine);
  std::string ReadSettingsText();

  Machine& machine_;
  std::string settingsPath_;
  FleetSettings settings_;
  int warningLevel_ = 90;
  QLabel* status_ = nullptr;
  QPushButton* serverButton_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTimer timer_;
  bool asking_ = false;
  bool failureTold_ = false;
};

// Adds "Other Machines..." to the menu: it opens the window, made at its first use (after asking
// for the server's URL when none is set).
void AddOtherMachinesEntry(QMenu& menu, QAction* before, Machine& machine, QWidget& mainWindow);

}  // namespace quarvelin
