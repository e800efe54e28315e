#pragma once

#include "desktop/desktop_notifier_dbus.h"
#include "desktop/file_manager_linux.h"
#include "desktop/qt_prometheus_server.h"
#include "desktop/window_system_linux.h"
#include "linux/helper_history_keeper.h"
#include "linux/helper_usage_scan.h"
#include "linux/history_folder.h"
#include "linux/linux_drive_system.h"
#include "linux/linux_mount_rules.h"
#include "linux/media_command_linux.h"
#include "linux/probe_helper_path.h"
#include "linux/program_files_linux.h"
#include "linux/registry_linux.h"
#include "linux/system_facts_linux.h"
#include "platform/machine.h"
#include "platform/quit_requests.h"

namespace quarvelin {

// The services of the Linux machine the program runs on. Needs the application object to exist.
class LinuxMachine {
 public:
  // Drive surveys stop waiting while quit requests are pending. The probe helper starts while
  // the windows are being built.
  explicit LinuxMachine(const QuitRequests* quitRequests = nullptr) {
    if (quitRequests) drives_.EndWaitsOn(quitRequests->ReadableFd());
    drives_.StartProbeHelper();
  }
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  Machine& Services() { return services_; }

 private:
  LinuxDriveSystem drives_;
  LinuxRegistry registry_;
  LinuxVersionQuery version_;
  LinuxSystemFacts system_;
  QtWindowSystem windows_;
  LinuxMediaCommand media_;
  LinuxProgramFiles files_;
  DesktopFileManager fileManager_;
  DBusDesktopNotifier notifier_;
  HelperUsageScanner usageScanner_{ScanHelperPath()};
  // Its helper starts at the first sample or question, not at start-up.
  HelperHistoryKeeper history_{HistoryHelperPath(), DefaultHistoryFolder()};
  // Makes nothing until the user first opens Other Machines.
  QtPrometheusServer prometheus_;
  LinuxMountRules mountRules_;
  Machine services_{drives_, registry_,     version_,   system_,        windows_,  media_,       files_,
                    files_,  &fileManager_, &notifier_, &usageScanner_, &history_, &prometheus_, &mountRules_};
};

}  // namespace quarvelin
