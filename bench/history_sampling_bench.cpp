// The drive history's cost beside the refresh pass it stays away from. The window samples once a
// minute from a timer of its own, never inside a pass; this measures, in one run, a refresh pass
// of this machine (the reference), one sample of 20 drives written to the SQLite history, and one
// forecast of a drive from six hours of minute samples (what the pane shows, read once a minute
// after the sample). sample_per_minute_of_passes_pct is the sample's cost against the 60 passes
// of a minute at the fastest refresh; forecast_per_pass_pct the forecast against one pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "drives/collect_drive_records.h"
#include "drives/fill_forecast.h"
#include "drives/local_history_keeper.h"
#include "linux/helper_history_keeper.h"
#include "linux/linux_drive_system.h"
#include "linux/sqlite_drive_history.h"
#include "real_mounts.h"

namespace quarvelin {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<DriveSpace> TwentyDrives(std::int64_t minute) {
  std::vector<DriveSpace> drives;
  const std::uint64_t minutes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, minute));
  for (std::uint64_t i = 0; i < 20; ++i) {
    const std::uint64_t used = minutes * std::uint64_t{1'000'000} * (i + 1);
    drives.push_back({"uuid:6c1d0a4e-0000-4000-8000-" + std::to_string(std::uint64_t{100000000000} + i),
                      std::uint64_t{1'000'000'000'000}, std::uint64_t{500'000'000'000} - used});
  }
  return drives;
}

void BM_HistorySampleBesideRefreshPass(benchmark::State& state) {
  testing::TempFolder folder;
  std::int64_t now = 1'800'000'000;
  SqliteDriveHistory history(folder.Path().string() + "/quarvelin", [&now] { return now; });
  // Six hours of minute samples already there, as after a morning's work.
  for (int minute = 0; minute < 360; ++minute, now += 60) history.Record(TwentyDrives(minute));
  LinuxDriveSystem drives("/proc/self/mountinfo", QUARVELIN_PROBE_HELPER);
  std::vector<std::string> records;
  CollectDriveRecords(drives, records, false, false);
  double passMs = 0;
  double sampleMs = 0;
  double forecastMs = 0;
  std::int64_t minute = 360;
  for (auto _ : state) {
    records.clear();
    auto start = Clock::now();
    CollectDriveRecords(drives, records, false, false);
    passMs += MillisecondsSince(start);

    now += 60;
    start = Clock::now();
    history.Record(TwentyDrives(minute++));
    sampleMs += MillisecondsSince(start);

    start = Clock::now();
    const FillForecast forecast =
        ForecastFill(history.Samples(TwentyDrives(0)[3].key, now - kForecastWindowSeconds), now);
    forecastMs += MillisecondsSince(start);
    benchmark::DoNotOptimize(forecast);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["pass_ms"] = passMs / runs;
  state.counters["sample_ms"] = sampleMs / runs;
  state.counters["forecast_ms"] = forecastMs / runs;
  state.counters["sample_per_minute_of_passes_pct"] = 100.0 * sampleMs / (60.0 * passMs);
  state.counters["forecast_per_pass_pct"] = 100.0 * forecastMs / passMs;
  if (!history.Status().empty()) state.SkipWithError(history.Status().c_str());
}
BENCHMARK(BM_HistorySampleBesideRefreshPass)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// The window's minute tick, before and after the history moved into its helper process, beside a
// refresh pass of this machine (the reference). Before: the tick stored 20 drives' samples and read
// their 20 forecasts in the window's process (RecordAndForecast on the SQLite history, as
// RecordHistorySample did). After: the tick hands the samples to the helper (HelperHistoryKeeper::
// Record, one send), and the forecasts come back later to the event loop (one Update, counted in
// the tick); answer_ms is the time until they came, spent in the helper, not in the window.
void BM_WindowMinuteTickBeforeAndAfterTheHelper(benchmark::State& state) {
  testing::TempFolder before;
  testing::TempFolder after;
  std::int64_t now = 1'800'000'000;
  SqliteDriveHistory inProcess(before.Path().string() + "/quarvelin", [&now] { return now; });
  HelperHistoryKeeper keeper(QUARVELIN_HISTORY_HELPER, after.Path().string() + "/quarvelin",
                             HelperHistoryKeeper::kDefaultAnswerLimit, [&now] { return now; });
  const auto answered = [&keeper] {
    while (keeper.Waiting()) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      keeper.Update();
    }
  };
  // Six hours of minute samples already there in both, as after a morning's work.
  for (int minute = 0; minute < 360; ++minute, now += 60) {
    RecordAndForecast(inProcess, TwentyDrives(minute));
    keeper.Record(TwentyDrives(minute));
    answered();
  }
  LinuxDriveSystem drives("/proc/self/mountinfo", QUARVELIN_PROBE_HELPER);
  std::vector<std::string> records;
  CollectDriveRecords(drives, records, false, false);
  double passMs = 0;
  double beforeMs = 0;
  double afterMs = 0;
  double answerMs = 0;
  std::int64_t minute = 360;
  std::vector<FillForecast> forecasts;
  std::uint64_t ticket = 0;
  for (auto _ : state) {
    records.clear();
    auto start = Clock::now();
    CollectDriveRecords(drives, records, false, false);
    passMs += MillisecondsSince(start);

    now += 60;
    const std::vector<DriveSpace> spaces = TwentyDrives(minute++);
    start = Clock::now();
    benchmark::DoNotOptimize(RecordAndForecast(inProcess, spaces));
    beforeMs += MillisecondsSince(start);

    start = Clock::now();
    keeper.Record(spaces);
    keeper.Update();
    afterMs += MillisecondsSince(start);
    answered();
    answerMs += MillisecondsSince(start);
    if (!keeper.TakeForecasts(ticket, forecasts) || forecasts.size() != spaces.size())
      state.SkipWithError("no forecasts from the helper");
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["pass_ms"] = passMs / runs;
  state.counters["tick_before_ms"] = beforeMs / runs;
  state.counters["tick_after_ms"] = afterMs / runs;
  state.counters["answer_ms"] = answerMs / runs;
  state.counters["tick_before_per_pass_pct"] = 100.0 * beforeMs / passMs;
  state.counters["tick_after_per_pass_pct"] = 100.0 * afterMs / passMs;
  if (!inProcess.Status().empty()) state.SkipWithError(inProcess.Status().c_str());
  if (!keeper.Status().empty()) state.SkipWithError(keeper.Status().c_str());
}
BENCHMARK(BM_WindowMinuteTickBeforeAndAfterTheHelper)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvelin
