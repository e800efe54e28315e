// The window thread's time per refresh pass while this machine has one network mount that answers
// 600 ms late per call and one that never answers, against the same passes without them (the
// reference, same run). Passes are 100 ms apart, as refreshes are spaced; longest_ms is the
// longest pass. Needs root and FUSE to mount the two; reports an error otherwise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "drives/drive.h"
#include "linux/linux_drive_system.h"
#include "real_mounts.h"

namespace quarvelin {
namespace {

constexpr auto kRefreshSpacing = std::chrono::milliseconds(100);

void TimePasses(benchmark::State& state, LinuxDriveSystem& drives) {
  std::vector<Drive> records;
  CollectDrives(drives, records, false, false);  // the first pass may wait longer
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(kRefreshSpacing);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    CollectDrives(drives, records, false, false);
    const std::chrono::duration<double, std::milli> pass = std::chrono::steady_clock::now() - start;
    longest = std::max(longest, pass.count());
  }
  state.counters["longest_ms"] = longest;
  state.counters["drives"] = static_cast<double>(records.size());
}

void BM_WindowPass_ThisMachine(benchmark::State& state) {
  LinuxDriveSystem drives("/proc/self/mountinfo", QUARVELIN_PROBE_HELPER);
  TimePasses(state, drives);
}
BENCHMARK(BM_WindowPass_ThisMachine)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

#if defined(QUARVELIN_FUSE_HANG_HELPER) && defined(QUARVELIN_FUSE_DELAY_HELPER)
void BM_WindowPass_SlowAndDeadMounts(benchmark::State& state) {
  if (!testing::CanMountFuse()) {
    state.SkipWithError("mounting FUSE needs root and /dev/fuse");
    return;
  }
  testing::TempFolder folder;
  testing::FuseMount slow(folder, "slow", QUARVELIN_FUSE_DELAY_HELPER, {"600"});
  testing::FuseMount dead(folder, "dead", QUARVELIN_FUSE_HANG_HELPER);
  if (!slow.Ready() || !dead.Ready()) {
    state.SkipWithError("cannot mount the FUSE file systems");
    return;
  }
  LinuxDriveSystem drives("/proc/self/mountinfo", QUARVELIN_PROBE_HELPER);
  TimePasses(state, drives);
}
BENCHMARK(BM_WindowPass_SlowAndDeadMounts)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace quarvelin
