// One refresh pass of the main window over 24 drives, against the drive survey alone over the
// same drives: the ratio shows what the window adds to the survey on every refresh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <span>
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

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The processor time of the passes (other programs on a busy machine do not count), in turns.
double CpuSecondsOfPasses(TForm1& form, int rounds) {
  const double start = ThreadSeconds();
  for (int i = 0; i < rounds; ++i) form.RefreshData();
  return ThreadSeconds() - start;
}

// The same passes while every drive has a forecast (the selected one filling up, with a level of
// its own): "ratio" is their time over the passes of a window without forecasts, same run.
void BM_RefreshData24WithNotes(benchmark::State& state) {
  testing::ScriptedMachine machine;
  AddTwentyFourDrives(machine.drives);
  for (char letter = 'C'; letter <= 'Z'; ++letter) machine.drives.Drive(letter).rootFolder = std::string("/") + letter;
  TForm1 plain(machine.services);
  TForm1 form(machine.services);
  for (TForm1* window : {&plain, &form}) {
    window->Timer1->Stop();
    window->Timer_Refresh->Stop();
    window->RefreshData();
  }
  const std::int64_t now = machine.history.now;
  for (int minute = 360; minute >= 0; minute -= 10) {
    machine.history.now = now - minute * 60;
    const DriveSpace space{"mount: on /C", static_cast<std::uint64_t>(10 * kGiB),
                           static_cast<std::uint64_t>(10 * kGiB / 3 + minute * kGiB / 600)};
    machine.history.Record(std::span<const DriveSpace>(&space, 1));
  }
  machine.history.now = now;
  form.Preferences().SetOwnLevel({"", "/C"}, 95);
  form.RecordHistorySample();
  form.RefreshData();
  for (auto _ : state) form.RefreshData();
  double withNotes = 0;
  double without = 0;
  for (int turn = 0; turn < 20; ++turn) {
    withNotes += CpuSecondsOfPasses(form, 50);
    without += CpuSecondsOfPasses(plain, 50);
  }
  state.counters["ratio"] = withNotes / without;
}
BENCHMARK(BM_RefreshData24WithNotes);

}  // namespace
}  // namespace quarvelin
