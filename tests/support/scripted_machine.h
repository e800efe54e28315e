#pragma once

#include "drives/local_history_keeper.h"
#include "fake_file_manager.h"
#include "fake_media_command.h"
#include "fake_notifier.h"
#include "memory_drive_history.h"
#include "memory_program_files.h"
#include "platform/machine.h"
#include "scripted_drive_system.h"
#include "scripted_registry.h"
#include "scripted_system_facts.h"
#include "scripted_usage_scan.h"
#include "scripted_window_system.h"

namespace quarvelin::testing {

// A whole machine with every service scripted; tests set the parts they need before use.
struct ScriptedMachine {
  ScriptedDriveSystem drives;
  ScriptedRegistry registry;
  ScriptedVersionQuery version;
  ScriptedSystemFacts system;
  ScriptedWindowSystem windows;
  FakeMediaCommand media;
  MemoryProgramFiles files;
  FakeFileManager fileManager;
  FakeNotifier notifier;
  ScriptedUsageScanner usageScanner;
  MemoryDriveHistory history;
  LocalHistoryKeeper historyKeeper{history};  // the windows' way to the history, answering at once
  Machine services{drives, registry, version,      system,    windows,       media,
                   files,  files,    &fileManager, &notifier, &usageScanner, &historyKeeper};
};

}  // namespace quarvelin::testing
