#pragma once

#include "platform/desktop_notifier.h"
#include "platform/drive_system.h"
#include "platform/drive_usage.h"
#include "platform/file_manager.h"
#include "platform/history_keeper.h"
#include "platform/media_command.h"
#include "platform/program_files.h"
#include "platform/prometheus_server.h"
#include "platform/registry.h"
#include "platform/settings_storage.h"
#include "platform/system_facts.h"
#include "platform/window_system.h"

namespace quarvelin {

// Every operating-system service the program uses. The windows reach the OS only through this.
struct Machine {
  DriveSystem& drives;
  Registry& registry;
  VersionQuery& version;
  SystemFacts& system;
  WindowSystem& windows;
  MediaCommand& media;
  ProgramFiles& files;
  SettingsStorage& storage;
  // Shows folders to the user; none on a machine without a desktop.
  FileManager* fileManager = nullptr;
  // Tells the user things through the desktop's notification area; none where there is no desktop.
  DesktopNotifier* notifier = nullptr;
  // Scans what fills a drive, away from the windows' process; none where it cannot.
  DriveUsageScanner* usageScanner = nullptr;
  // Keeps every drive's space over time, away from the windows' process; none where no history is kept.
  HistoryKeeper* history = nullptr;
  // Asks a Prometheus server about other machines' drives; none where the network is not used.
  PrometheusServer* prometheus = nullptr;
  // The local drive list's rules for which mounts are drives, for other machines' mounts.
  const MountRules* mountRules = nullptr;
};

}  // namespace quarvelin
