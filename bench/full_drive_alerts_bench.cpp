// What telling the user about full drives adds to a refresh pass on an unchanged machine: the
// judgement of twelve listed drives, none of them crossing the level, against the reference of the
// same run, collecting the twelve drives from a scripted drive table (what every pass does).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "drives/drive.h"
#include "drives/full_drive_alerts.h"
#include "scripted_drive_system.h"

namespace quarvelin {
namespace {

constexpr std::int64_t kGiB = std::int64_t{1} << 30;
constexpr int kWarningLevel = 90;

// Twelve fixed drives of 100 GiB, C: 95 % full (told once, before timing) and the rest below.
testing::ScriptedDriveSystem TwelveDrives() {
  testing::ScriptedDriveSystem drives;
  for (int n = 0; n < 12; ++n) {
    const char letter = static_cast<char>('C' + n);
    const std::int64_t free = (n == 0 ? 5 : 50) * kGiB;
    drives.Add({letter, kDriveFixed, kEntryFound, 100 * kGiB, free, "/mnt/volume" + std::to_string(n), "ext4",
                0x1000u + static_cast<unsigned>(n)});
  }
  return drives;
}

void BM_FullDriveAlerts_UnchangedPass(benchmark::State& state) {
  testing::ScriptedDriveSystem drives = TwelveDrives();
  std::vector<Drive> records;
  CollectDrives(drives, records, false, false);
  FullDriveAlerts alerts;
  if (alerts.Pass(records, kWarningLevel).size() != 1) state.SkipWithError("C: was not told at start-up");
  for (auto _ : state) benchmark::DoNotOptimize(alerts.Pass(records, kWarningLevel).size());
}
BENCHMARK(BM_FullDriveAlerts_UnchangedPass);

void BM_FullDriveAlerts_ReferenceCollectDrives(benchmark::State& state) {
  testing::ScriptedDriveSystem drives = TwelveDrives();
  std::vector<Drive> records;
  for (auto _ : state) {
    CollectDrives(drives, records, false, false);
    benchmark::DoNotOptimize(records.data());
  }
}
BENCHMARK(BM_FullDriveAlerts_ReferenceCollectDrives);

}  // namespace
}  // namespace quarvelin
