// The history window's words: used share now and at the span's start, and the forecast; and the
// details pane's forecast of a drive read from its history.
#include "drives/history_summary.h"

#include <gtest/gtest.h>

#include <vector>

#include "memory_drive_history.h"

namespace quarvelin {
namespace {

constexpr std::uint64_t kTotal = 1'000'000;
constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

SpaceSample UsedAt(std::int64_t age, std::uint64_t usedPercent) {
  return {kNow - age, kTotal, kTotal - kTotal / 100 * usedPercent};
}

TEST(HistorySummaryTest, SaysTheUseNowThenAndTheForecast) {
  const FillForecast filling{FillState::kFilling, 1.0, 3 * kDay};
  const FillForecast steady{FillState::kNotFilling, 0.0, std::nullopt};
  struct Case {
    std::vector<SpaceSample> samples;
    HistorySpan span;
    FillForecast forecast;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{UsedAt(7 * kDay, 64), UsedAt(0, 70)},
       HistorySpan::kWeek,
       filling,
       "Used 70 % now, 64 % a week ago; full in about 3 days"},
      {{UsedAt(kDay - 600, 69), UsedAt(0, 70)},
       HistorySpan::kDay,
       steady,
       "Used 70 % now, 69 % a day ago; not filling up"},
      {{UsedAt(5 * kHour, 40), UsedAt(0, 41)},
       HistorySpan::kYear,
       steady,
       "Used 41 % now, 40 % 5 hours ago; not filling up"},
      {{UsedAt(0, 12)}, HistorySpan::kDay, FillForecast{}, "Used 12 % now; too little history yet"},
      {{}, HistorySpan::kWeek, FillForecast{}, "No history yet"},
  };
  for (const Case& c : cases) EXPECT_EQ(HistorySummary(c.samples, c.span, kNow, c.forecast), c.text);
}

TEST(HistorySummaryTest, UsedShareRoundsAsTheGaugeAndToleratesOddSamples) {
  EXPECT_EQ(UsedPercentOf({0, 1000, 294}), 71);
  EXPECT_EQ(UsedPercentOf({0, 1000, 295}), 70) << "a half to even, as the gauge";
  EXPECT_EQ(UsedPercentOf({0, 0, 0}), 0);
  EXPECT_EQ(UsedPercentOf({0, 100, 500}), 0) << "more available than total";
}

TEST(HistorySummaryTest, ThePanesForecastComesFromTheLastSixHoursAtTheHistorysClock) {
  testing::MemoryDriveHistory history;
  history.now = kNow;
  auto& samples = history.samples["uuid:a"];
  // A day ago nearly full; then six hours that fill a twentieth of the drive per hour from 50 %.
  samples.push_back(UsedAt(kDay, 90));
  for (std::int64_t age = 6 * kHour; age >= 0; age -= 600) {
    samples.push_back(
        {kNow - age, kTotal, kTotal / 2 - static_cast<std::uint64_t>(6 * kHour - age) * kTotal / 20 / kHour});
  }
  const FillForecast forecast = ForecastOfDrive(history, "uuid:a");
  ASSERT_EQ(forecast.state, FillState::kFilling);
  EXPECT_EQ(FillForecastText(forecast), "At this rate full in about 4 hours");  // 20 % left at 5 % an hour
}

TEST(HistorySummaryTest, ThePanesForecastBridgesANightWithTheMachineOff) {
  // Three hours filling 5 % an hour from 40 % used, ten hours off, three more hours of it: the
  // six hours sampled reach back over the night.
  testing::MemoryDriveHistory history;
  auto& samples = history.samples["uuid:a"];
  const auto availableAt = [](std::int64_t filled) {
    return kTotal / 100 * 60 - kTotal / 20 * static_cast<std::uint64_t>(filled) / kHour;
  };
  for (std::int64_t t = 0; t <= 3 * kHour; t += 600) samples.push_back({kNow - 16 * kHour + t, kTotal, availableAt(t)});
  for (std::int64_t t = 0; t <= 3 * kHour; t += 600)
    samples.push_back({kNow - 3 * kHour + t, kTotal, availableAt(3 * kHour + t)});
  history.now = kNow;
  const FillForecast forecast = ForecastOfDrive(history, "uuid:a");
  EXPECT_EQ(FillForecastText(forecast), "At this rate full in about 6 hours");  // 30 % left at 5 % an hour
  EXPECT_EQ(history.reads, 2) << "the last six hours, then the day";
}

TEST(HistorySummaryTest, AShortPauseAfterAFillKeepsTheSummaryAndThePaneOnTheTrend) {
  // Hourly samples from 10 % to 60 % used, then twelve one-minute samples without change.
  testing::MemoryDriveHistory history;
  auto& samples = history.samples["uuid:a"];
  const std::int64_t start = kNow - 5 * kHour - 12 * 60;
  for (std::uint64_t hour = 0; hour <= 5; ++hour)
    samples.push_back({start + static_cast<std::int64_t>(hour) * kHour, kTotal, kTotal / 100 * (90 - 10 * hour)});
  for (std::int64_t minute = 1; minute <= 12; ++minute)
    samples.push_back({start + 5 * kHour + minute * 60, kTotal, kTotal * 4 / 10});
  history.now = kNow;
  const FillForecast forecast = ForecastOfDrive(history, "uuid:a");
  EXPECT_EQ(FillForecastText(forecast), "At this rate full in about 4 hours");
  const std::vector<SpaceSample> day = history.Samples("uuid:a", kNow - kDay);
  EXPECT_EQ(HistorySummary(day, HistorySpan::kDay, kNow, forecast),
            "Used 60 % now, 10 % 5 hours ago; full in about 4 hours");
}

}  // namespace
}  // namespace quarvelin
