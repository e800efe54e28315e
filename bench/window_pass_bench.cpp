// How long a refresh pass holds the window thread while this machine has one network mount that
// answers 600 ms late per call, one that never answers and three live RAM disks, against the same
// passes without them (the reference, same run). Passes are 100 ms apart, as refreshes are spaced.
// The distribution of the hold is given in ms (p50_ms, p90_ms, p99_ms, longest_ms) and as ratios
// to the pass budget (p50_budget ... longest_budget; the budget is the most a pass waits for
// answers, and a pass is to hold its caller under 50 ms, 1.25 budgets). Needs root and FUSE to
// mount the slow and dead mounts; reports an error otherwise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "drives/drive.h"
#include "linux/linux_drive_system.h"
#include "real_mounts.h"

namespace quarvelin {
namespace {

constexpr auto kRefreshSpacing = std::chrono::milliseconds(100);

// The pass at the given share (0..1) of the sorted passes.
double Percentile(const std::vector<double>& sorted, double share) {
  const auto index = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

void TimePasses(benchmark::State& state, LinuxDriveSystem& drives) {
  std::vector<Drive> records;
  CollectDrives(drives, records, false, false);  // the first pass may wait longer
  std::vector<double> passes;
  passes.reserve(static_cast<std::size_t>(state.max_iterations));
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(kRefreshSpacing);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    CollectDrives(drives, records, false, false);
    const std::chrono::duration<double, std::milli> pass = std::chrono::steady_clock::now() - start;
    passes.push_back(pass.count());
  }
  std::sort(passes.begin(), passes.end());
  const double budget = std::chrono::duration<double, std::milli>(ProbeLimits{}.passBudget).count();
  const struct {
    const char* name;
    double share;
  } points[] = {{"p50", 0.5}, {"p90", 0.9}, {"p99", 0.99}, {"longest", 1.0}};
  for (const auto& point : points) {
    const double ms = Percentile(passes, point.share);
    state.counters[std::string(point.name) + "_ms"] = ms;
    state.counters[std::string(point.name) + "_budget"] = ms / budget;
  }
  state.counters["drives"] = static_cast<double>(records.size());
}

void BM_WindowPass_ThisMachine(benchmark::State& state) {
  LinuxDriveSystem drives("/proc/self/mountinfo", QUARVELIN_PROBE_HELPER);
  TimePasses(state, drives);
}
BENCHMARK(BM_WindowPass_ThisMachine)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

#if defined(QUARVELIN_FUSE_HANG_HELPER) && defined(QUARVELIN_FUSE_DELAY_HELPER)
void BM_WindowPass_SlowAndDeadMounts(benchmark::State& state) {
  if (!testing::CanMountFuse()) {
    state.SkipWithError("mounting FUSE needs root and /dev/fuse");
    return;
  }
  testing::TempFolder folder;
  testing::FuseMount slow(folder, "slow", QUARVELIN_FUSE_DELAY_HELPER, {"600"});
  testing::FuseMount dead(folder, "dead", QUARVELIN_FUSE_HANG_HELPER);
  const testing::ScopedMount live[] = {{"tmpfs", folder.Folder("live1"), "tmpfs", "size=1m"},
                                       {"tmpfs", folder.Folder("live2"), "tmpfs", "size=1m"},
                                       {"tmpfs", folder.Folder("live3"), "tmpfs", "size=1m"}};
  if (!slow.Ready() || !dead.Ready() ||
      !std::all_of(std::begin(live), std::end(live), [](const auto& mount) { return mount.Mounted(); })) {
    state.SkipWithError("cannot mount the FUSE file systems or the RAM disks");
    return;
  }
  LinuxDriveSystem drives("/proc/self/mountinfo", QUARVELIN_PROBE_HELPER);
  TimePasses(state, drives);
}
BENCHMARK(BM_WindowPass_SlowAndDeadMounts)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace quarvelin
