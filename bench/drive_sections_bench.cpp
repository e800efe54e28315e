// What the drives' own sections of the settings file cost, with 0, 2 500, 5 000 and 10 000 of them:
// reading them (quarvelin-drives --check, the window's start) and the window's save with one drive
// changed, against the reference of the same run: one pass over the same file's lines (finding its
// section names). Linear costs keep the same ratio to the reference at every size.
#include <benchmark/benchmark.h>

#include <string>

#include "fake_settings_target.h"
#include "memory_settings_storage.h"
#include "settings/drive_preferences.h"
#include "settings/drive_sections.h"
#include "settings/profile_text.h"
#include "settings/settings_file.h"

namespace quarvelin {
namespace {

constexpr const char* kPath = "/home/user/.config/quarvelin/quarvelin.ini";

// The window's eight settings, then the drive sections: every other one by UUID, each with a level
// and every third one hidden, as a user of many drives would leave them.
std::string SettingsWith(int sections) {
  std::string text =
      "[Options]\nWarning Level=90\nRefresh Speed=2000\nDetails=0\nSmooth Movement=1\nOn Top=0\nTop=300\n"
      "Left=339\nAlphaBlend=0\n";
  for (int n = 0; n < sections; ++n) {
    text +=
        n % 2 == 0 ? "[Drive UUID=0b1c-" + std::to_string(n) + "]\n" : "[Drive /srv/disk" + std::to_string(n) + "]\n";
    text += "Warning Level=" + std::to_string(50 + n % 50) + "\n";
    if (n % 3 == 0) text += "Hidden=1\n";
  }
  return text;
}

void BM_DriveSections_Read(benchmark::State& state) {
  MemorySettingsStorage storage;
  storage.files[kPath] = SettingsWith(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadDriveSettings(kPath, storage).commonLevel);
  state.counters["sections"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DriveSections_Read)->Arg(0)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The window's save: its settings and every drive's preferences, one drive newly hidden.
void BM_DriveSections_SaveOneChanged(benchmark::State& state) {
  MemorySettingsStorage storage;
  const std::string original = SettingsWith(static_cast<int>(state.range(0)));
  FakeSettingsTarget window;
  for (auto _ : state) {
    storage.files[kPath] = original;
    DrivePreferences drives = ReadDriveSettings(kPath, storage).drives;
    drives.SetHidden({{}, "/mnt/new"}, true);
    WriteSettings(kPath, window, storage, drives);
  }
  state.counters["sections"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DriveSections_SaveOneChanged)->Arg(0)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DriveSections_ReferenceOnePass(benchmark::State& state) {
  const std::string text = SettingsWith(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ProfileSectionNames(text).size());
  state.counters["sections"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DriveSections_ReferenceOnePass)->Arg(0)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvelin
