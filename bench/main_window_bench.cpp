// One refresh pass of the main window over 24 drives, against the drive survey alone over the
// same drives: the ratio shows what the window adds to the survey on every refresh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "drives/drive.h"
#include "scripted_machine.h"
#include "ui/main/form1.h"

namespace quarvelin {
namespace {

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

void AddTwentyFourDrives(testing::ScriptedDriveSystem& drives) {
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const int type = letter % 5 == 0 ? kDriveRemote : (letter % 7 == 0 ? kDriveRamDisk : kDriveFixed);
    const std::int64_t total = (letter - 'B') * 10 * kGiB;
    drives.Add({letter, type, kEntryFound, total, total / 3, std::string("VOLUME_") + letter, "ext4",
                0x10000000u + static_cast<std::uint32_t>(letter)});
  }
}

void CollectOnce(testing::ScriptedMachine& machine) {
  std::vector<Drive> records;
  CollectDrives(machine.drives, records, false, false);
  benchmark::DoNotOptimize(records.data());
}

void BM_CollectDriveRecords24(benchmark::State& state) {
  testing::ScriptedMachine machine;
  AddTwentyFourDrives(machine.drives);
  for (auto _ : state) CollectOnce(machine);
}
BENCHMARK(BM_CollectDriveRecords24);

// Reports refresh time per pass and, as "ratio", that time over the survey's alone, both
// measured here in the same run.
void BM_RefreshData24(benchmark::State& state) {
  testing::ScriptedMachine machine;
  AddTwentyFourDrives(machine.drives);
  TForm1 form(machine.services);
  form.Timer1->Stop();
  form.Timer_Refresh->Stop();
  form.RefreshData();  // builds the rows; the measured passes rewrite them in place
  for (auto _ : state) form.RefreshData();

  using Clock = std::chrono::steady_clock;
  constexpr int kRounds = 200;
  auto start = Clock::now();
  for (int i = 0; i < kRounds; ++i) form.RefreshData();
  const double refresh = std::chrono::duration<double>(Clock::now() - start).count();
  start = Clock::now();
  for (int i = 0; i < kRounds; ++i) CollectOnce(machine);
  const double collect = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters["ratio"] = refresh / collect;
}
BENCHMARK(BM_RefreshData24);

}  // namespace
}  // namespace quarvelin
