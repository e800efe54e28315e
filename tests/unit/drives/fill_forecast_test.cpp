// The fill forecast from a drive's recent samples: a steady fill, no change, a cleanup, a burst,
// too little history, samples out of the window, a clock set back; its texts; and when the user is
// told that a drive will soon be full.
#include "drives/fill_forecast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drives/drive_history_key.h"
#include "drives/fill_alerts.h"

namespace quarvelin {
namespace {

constexpr std::uint64_t kGB = 1000ULL * 1000 * 1000;
// A round 1000 GB makes one percent exactly 10 GB, which the alert steps below rely on.
constexpr std::uint64_t kTotal = 1000 * kGB;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kStart = 1'800'000'000;  // any moment; the forecast reads differences

// Minute samples from `from` to `to` seconds after kStart; the available space at each time.
std::vector<SpaceSample> Minutes(std::int64_t from, std::int64_t to,
                                 const std::function<double(std::int64_t)>& availableGB) {
  std::vector<SpaceSample> samples;
  // Both ends are included: six hours give 361 samples, and equal ends give the single sample of
  // the "one sample" case.
  for (std::int64_t t = from; t <= to; t += 60) {
    // The cast drops fractions of a byte and is undefined for negative values, so a level function
    // must not fall below zero within its range.
    samples.push_back({kStart + t, kTotal, static_cast<std::uint64_t>(availableGB(t) * static_cast<double>(kGB))});
  }
  return samples;
}

// 100 GB available at the start, one GB more used every hour.
double SteadyFill(std::int64_t t) { return 100.0 - static_cast<double>(t) / kHour; }

// Appends without sorting or removing duplicates, so the clock case can hold two samples with the
// same time and times that run backwards.
std::vector<SpaceSample> Joined(std::vector<SpaceSample> first, const std::vector<SpaceSample>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct ForecastCase {
  const char* name;
  std::vector<SpaceSample> samples;
  // May be earlier than some samples, or negative: -kHour sets the clock an hour before the first
  // one.
  std::int64_t now;  // seconds after kStart
  FillState state;
  double fillGBPerDay;  // expected within 10 %, when the history is long enough
  // Zero turns the check off; two filling cases use it, the clock set back and the drive with
  // nothing left.
  double fullInHours;   // expected within 10 %, while filling
  // A null pointer skips the text check.
  const char* text;
};

// The expected hours are the space left at `now` divided by 1 GB an hour. The steady fill has 94
// GB left after six hours, so 94 hours or about 4 days; the 50 GB cleanup leaves 144 GB, so 144
// hours or 6 days. The cleanup and the burst must not change the rate of 24 GB a day. In the
// joined case the 500 GB samples end seven hours before `now`, and counting them would turn the
// slow fill into a huge drop.
std::vector<ForecastCase> ForecastCases() {
  return {
      {"steady fill", Minutes(0, 6 * kHour, SteadyFill), 6 * kHour, FillState::kFilling, 24, 94,
       "At this rate full in about 4 days"},
      {"no change", Minutes(0, 6 * kHour, [](auto) { return 100.0; }), 6 * kHour, FillState::kNotFilling, 0, 0,
       "Not filling up"},
      {"emptying", Minutes(0, 6 * kHour, [](std::int64_t t) { return 100.0 + static_cast<double>(t) / kHour; }),
       6 * kHour, FillState::kNotFilling, -24, 0, "Not filling up"},
      {"a cleanup of 50 GB two hours ago",
       Minutes(0, 6 * kHour, [](std::int64_t t) { return SteadyFill(t) + (t >= 4 * kHour ? 50.0 : 0.0); }), 6 * kHour,
       FillState::kFilling, 24, 144, "At this rate full in about 6 days"},
      {"a burst of 50 GB for ten minutes",
       Minutes(0, 6 * kHour,
               [](std::int64_t t) { return SteadyFill(t) - (t >= 3 * kHour && t < 3 * kHour + 600 ? 50.0 : 0.0); }),
       6 * kHour, FillState::kFilling, 24, 94, "At this rate full in about 4 days"},
      {"fifty minutes of history", Minutes(0, 50 * 60, SteadyFill), 50 * 60, FillState::kTooLittleHistory, 0, 0,
       "Too little history yet"},
      {"one sample", Minutes(0, 0, SteadyFill), 0, FillState::kTooLittleHistory, 0, 0, "Too little history yet"},
      {"no samples", {}, 0, FillState::kTooLittleHistory, 0, 0, "Too little history yet"},
      {"samples older than a day only", Minutes(0, 3 * kHour, SteadyFill), 28 * kHour, FillState::kTooLittleHistory, 0,
       0, "Too little history yet"},
      {"the samples of the last six hours only",
       Joined(Minutes(0, 3 * kHour, [](auto) { return 500.0; }), Minutes(4 * kHour, 10 * kHour, SteadyFill)),
       10 * kHour, FillState::kFilling, 24, 90, "At this rate full in about 4 days"},
      {"a fast fill: hours",
       Minutes(0, 2 * kHour, [](std::int64_t t) { return 10.0 - static_cast<double>(t) / kHour; }), 2 * kHour,
       FillState::kFilling, 24, 8, "At this rate full in about 8 hours"},
      // Three hours of a steady fill, then the clock set back by two hours and an hour more of it:
      // the samples now in the future are left out, the rest still fill.
      {"a clock set back by two hours",
       Joined(Minutes(0, 3 * kHour, SteadyFill),
              Minutes(1 * kHour, 2 * kHour, [](std::int64_t t) { return SteadyFill(t + 2 * kHour); })),
       2 * kHour, FillState::kFilling, 24, 0, nullptr},
      {"a clock set back before every sample", Minutes(0, 3 * kHour, SteadyFill), -kHour, FillState::kTooLittleHistory,
       0, 0, "Too little history yet"},
      {"a drive full already",
       Minutes(0, 2 * kHour, [](std::int64_t t) { return 2.0 - static_cast<double>(t) / kHour; }), 2 * kHour,
       FillState::kFilling, 24, 0, "At this rate full in about 1 minute"},
  };
}

TEST(FillForecastTest, FollowsTheRecentFillRobustly) {
  for (const ForecastCase& c : ForecastCases()) {
    SCOPED_TRACE(c.name);
    const FillForecast forecast = ForecastFill(c.samples, kStart + c.now);
    EXPECT_EQ(forecast.state, c.state);
    if (c.text != nullptr) {
      EXPECT_EQ(FillForecastText(forecast), c.text);
    }
    // Without enough history both figures must be absent rather than zero, and the checks below
    // would read empty optionals, so the loop moves on.
    if (c.state == FillState::kTooLittleHistory) {
      EXPECT_FALSE(forecast.fillBytesPerDay.has_value());
      EXPECT_FALSE(forecast.fullInSeconds.has_value());
      continue;
    }
    ASSERT_TRUE(forecast.fillBytesPerDay.has_value());
    // The extra 0.01 GB leaves room where the expected rate is 0 and ten percent of it would allow
    // nothing; for 24 GB a day the margin is 2.41 GB.
    EXPECT_NEAR(*forecast.fillBytesPerDay / static_cast<double>(kGB), c.fillGBPerDay,
                std::abs(c.fillGBPerDay) * 0.1 + 0.01);
    // A time to full exists exactly while the drive is filling; a drive that is emptying has a
    // negative rate and no time.
    EXPECT_EQ(forecast.fullInSeconds.has_value(), c.state == FillState::kFilling);
    if (forecast.fullInSeconds && c.fullInHours > 0) {
      EXPECT_NEAR(static_cast<double>(*forecast.fullInSeconds) / kHour, c.fullInHours, c.fullInHours * 0.1);
    }
  }
}

// The times are compared exactly, without a tolerance, so the result may not depend even slightly
// on the order in which samples are stored.
TEST(FillForecastTest, SamplesInAnyOrderGiveTheSameForecast) {
  std::vector<SpaceSample> samples = Minutes(0, 6 * kHour, SteadyFill);
  const FillForecast inOrder = ForecastFill(samples, kStart + 6 * kHour);
  std::reverse(samples.begin(), samples.end());
  const FillForecast reversed = ForecastFill(samples, kStart + 6 * kHour);
  EXPECT_EQ(reversed.fullInSeconds, inOrder.fullInSeconds);
}

TEST(FillForecastTest, AFillTooSlowToMatterIsNotFillingUp) {
  // A kilobyte an hour on a drive with 100 GB free: centuries away.
  const auto samples =
      Minutes(0, 6 * kHour, [](std::int64_t t) { return 100.0 - 1e-6 * static_cast<double>(t) / kHour; });
  const FillForecast forecast = ForecastFill(samples, kStart + 6 * kHour);
  EXPECT_EQ(forecast.state, FillState::kNotFilling);
  // The measured rate stays positive although the state says not filling, so callers must go by
  // the state and not by the sign of the rate.
  EXPECT_GT(*forecast.fillBytesPerDay, 0);
  EXPECT_EQ(FullInColumnText(forecast), "-");
}

// Rounding goes to the nearest unit with halves up: 150 seconds are 2.5 minutes and give 3. The
// unit changes at 90 minutes, 48 hours and 730 days, so 89 minutes stay minutes while 90 become 2
// hours. Anything shorter than a minute, zero included, still reads "1 minute".
TEST(FillForecastTest, DurationsAreRoundedToOneUnit) {
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {0, "1 minute"},           {89, "1 minute"},         {150, "3 minutes"},
      {89 * 60, "89 minutes"},   {90 * 60, "2 hours"},     {3600 * 5 + 100, "5 hours"},
      {47 * kHour, "47 hours"},  {48 * kHour, "2 days"},   {3 * 86400 - 100, "3 days"},
      {729 * 86400, "729 days"}, {730 * 86400, "2 years"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(AboutDuration(seconds), text) << seconds;
}

TEST(FillForecastTest, TheColumnGivesTheDurationOrADash) {
  FillForecast filling{FillState::kFilling, 1e9, 3 * 86400};
  EXPECT_EQ(FullInColumnText(filling), "3 days");
  EXPECT_EQ(FullInColumnText(FillForecast{}), "-");
}

TEST(DriveHistoryKeyTest, TheUuidWhereThereIsOneElseSourceAndMountPoint) {
  EXPECT_EQ(DriveHistoryKey("1b2c-33", "/dev/sda1", "/home"), "uuid:1b2c-33");
  // The two slashes after "mount:" belong to the source "//nas/share"; the prefix itself ends at
  // the colon.
  EXPECT_EQ(DriveHistoryKey("", "//nas/share", "/mnt/nas"), "mount://nas/share on /mnt/nas");
  Drive drive;
  drive.uuid = "1b2c-33";
  drive.source = "/dev/sda1";
  drive.mountPoint = "/home";
  // The overload taking a Drive must build the same key as the one taking the parts, or one
  // drive's history would be split over two keys.
  EXPECT_EQ(DriveHistoryKey(drive), "uuid:1b2c-33");
}

// One pass of the alert rule: when (hours after the first), the forecast's time to full (negative:
// not filling; no value: too little history), the share available, and whether the user is told.
struct AlertStep {
  double atHours;
  std::optional<double> fullInHours;
  int availablePercent;
  bool told;
};

FillForecast ForecastOf(double atHours, std::optional<double> fullInHours) {
  FillForecast forecast;
  // This assigns a whole new forecast, which is why madeAt is set only after both branches. With
  // no value neither branch runs and the default state remains.
  if (fullInHours && *fullInHours < 0) forecast = {FillState::kNotFilling, -1.0, std::nullopt};
  if (fullInHours && *fullInHours >= 0)
    forecast = {FillState::kFilling, 1.0, static_cast<std::int64_t>(*fullInHours * kHour)};
  // Judge gets no time argument, so the moment of each step reaches it through madeAt.
  forecast.madeAt = kStart + static_cast<std::int64_t>(atHours * kHour);
  return forecast;
}

// A forecast of 24 hours or less counts as soon and must hold for an hour; 30 hours in between
// restarts that hour. The share available is checked only when telling: in the "plenty" case the
// hour has run since step 0, 40 % still blocks, and 39 % tells at once. After telling, a forecast
// of 71 hours keeps the rule silent, while 73 hours or a stop re-arms it and a new full hour is
// needed. Told at hour 1 and soon throughout, the drive is told again at hour 49.
TEST(FillAlertsTest, TellsAfterAWholeHourOnceAndAgainAfterTwoDaysOrThreeDaysAway) {
  const std::vector<std::pair<const char*, std::vector<AlertStep>>> cases = {
      {"soon and scarce for a whole hour",
       {{0, 20, 30, false}, {0.5, 19, 30, false}, {1, 18, 30, true}, {2, 10, 20, false}}},
      {"soon but plenty available", {{0, 20, 50, false}, {1, 10, 40, false}, {2, 9, 39, true}}},
      {"scarce but far", {{0, 25, 10, false}, {1, 48, 10, false}, {2, 24, 10, false}, {3, 24, 10, true}}},
      {"an hour broken by a longer forecast starts anew",
       {{0, 20, 30, false}, {0.5, 30, 30, false}, {1, 20, 30, false}, {1.9, 20, 30, false}, {2, 20, 30, true}}},
      {"back above a day or two is not enough",
       {{0, 20, 30, false},
        {1, 20, 30, true},
        {2, 30, 30, false},
        {3, 71, 30, false},
        {4, 20, 30, false},
        {5, 20, 30, false}}},
      {"back above three days re-arms",
       {{0, 20, 30, false}, {1, 20, 30, true}, {2, 73, 30, false}, {3, 20, 30, false}, {4, 20, 30, true}}},
      {"two days later re-arms", {{0, 20, 30, false}, {1, 20, 30, true}, {25, 20, 30, false}, {49, 20, 30, true}}},
      {"stopping re-arms",
       {{0, 20, 30, false}, {1, 20, 30, true}, {2, -1, 30, false}, {3, 20, 30, false}, {4, 20, 30, true}}},
      {"too little history changes nothing",
       {{0, 20, 30, false}, {1, 20, 30, true}, {1.5, std::nullopt, 30, false}, {2, 20, 30, false}}},
      {"too little history tells nothing", {{0, std::nullopt, 1, false}, {5, std::nullopt, 1, false}}},
  };
  for (const auto& [name, steps] : cases) {
    SCOPED_TRACE(name);
    // The rule remembers earlier passes, so each case needs a new object, and its steps must run
    // in order of time on that one object.
    FillAlerts alerts;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const AlertStep& step = steps[i];
      // Dividing first loses nothing because kTotal is a multiple of 100: 39 percent is exactly
      // 390 GB.
      const std::uint64_t available = kTotal / 100 * static_cast<std::uint64_t>(step.availablePercent);
      EXPECT_EQ(alerts.Judge("uuid:a", ForecastOf(step.atHours, step.fullInHours), kTotal, available), step.told)
          << "step " << i;
    }
  }
}

// At hour 1 the first drive has completed its hour while the second only begins its own, so the
// second is told at hour 2. The last line checks that telling the second does not re-arm the
// first. Five hours to full and 10 % available meet both conditions throughout, which leaves the
// key and the time as the only differences.
TEST(FillAlertsTest, EachDriveIsJudgedOnItsOwn) {
  FillAlerts alerts;
  EXPECT_FALSE(alerts.Judge("uuid:a", ForecastOf(0, 5), kTotal, kTotal / 10));
  EXPECT_TRUE(alerts.Judge("uuid:a", ForecastOf(1, 5), kTotal, kTotal / 10));
  EXPECT_FALSE(alerts.Judge("uuid:b", ForecastOf(1, 5), kTotal, kTotal / 10));
  EXPECT_TRUE(alerts.Judge("uuid:b", ForecastOf(2, 5), kTotal, kTotal / 10));
  EXPECT_FALSE(alerts.Judge("uuid:a", ForecastOf(2, 5), kTotal, kTotal / 10));
}

TEST(FillAlertsTest, TheSummaryNamesTheDriveAndTheTime) {
  // The caption is used as given, with its letter and mount point, and the seconds appear in the
  // same rounded wording as the forecast text.
  EXPECT_EQ(FillAlertSummary("D: (/home)", 5 * kHour), "D: (/home) will be full in about 5 hours");
}

}  // namespace
}  // namespace quarvelin
