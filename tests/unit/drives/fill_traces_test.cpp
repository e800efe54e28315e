// The fill forecast on synthetic traces whose answer is known: a steady fill sampled hourly, by the
// minute and mixed; pauses after a fill; the machine off mid-trend; a sawtooth; a one-off jump; noise
// around a flat line. And the forecast notification over the same traces.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "drives/fill_alerts.h"
#include "drives/fill_forecast.h"

namespace quarvelin {
namespace {

constexpr double kGB = 1e9;
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kStart = 1'800'000'000;

using Level = std::function<double(std::int64_t)>;  // GB available at seconds after kStart

struct Trace {
  std::uint64_t totalGB = 1000;
  std::vector<SpaceSample> samples;

  // Samples every `step` seconds from `from` to `to`.
  Trace& Sampled(std::int64_t from, std::int64_t to, std::int64_t step, const Level& availableGB) {
    for (std::int64_t t = from; t <= to; t += step) {
      samples.push_back({kStart + t, static_cast<std::uint64_t>(static_cast<double>(totalGB) * kGB),
                         static_cast<std::uint64_t>(availableGB(t) * kGB)});
    }
    return *this;
  }
  FillForecast At(std::int64_t t) const {
    std::vector<SpaceSample> known;
    for (const SpaceSample& sample : samples)
      if (sample.time <= kStart + t) known.push_back(sample);
    return ForecastFill(known, kStart + t);
  }
};

// 100 GB available at the start, one GB more used every hour: full 100 hours after the start.
double Steady(std::int64_t t) { return 100.0 - static_cast<double>(t) / kHour; }
// The steady fill up to `until`, then the level it reached.
Level SteadyThenStill(std::int64_t until) {
  return [until](std::int64_t t) { return Steady(std::min(t, until)); };
}

struct TraceCase {
  const char* name;
  Trace trace;
  std::int64_t now;
  std::optional<double> fullInHours;  // nullopt: "Not filling up"
  double tolerance;                   // share of fullInHours
};

std::vector<TraceCase> TraceCases() {
  const std::int64_t six = 6 * kHour;
  return {
      {"steady fill sampled hourly", Trace().Sampled(0, six, kHour, Steady), six, 94, 0.25},
      {"steady fill sampled by minute", Trace().Sampled(0, six, kMinute, Steady), six, 94, 0.25},
      {"steady fill sampled hourly, then by minute",
       Trace().Sampled(0, 3 * kHour, kHour, Steady).Sampled(3 * kHour + kMinute, six, kMinute, Steady), six, 94, 0.25},
      {"a pause of 12 minutes after a steady fill",
       Trace().Sampled(0, six + 12 * kMinute, kMinute, SteadyThenStill(six)), six + 12 * kMinute, 94, 0.25},
      {"a pause of 60 minutes after a steady fill", Trace().Sampled(0, six + kHour, kMinute, SteadyThenStill(six)),
       six + kHour, 94, 0.25},
      {"a pause of 300 minutes after a steady fill",
       Trace().Sampled(0, six + 300 * kMinute, kMinute, SteadyThenStill(six)), six + 300 * kMinute, std::nullopt, 0},
      // Three hours of the fill, the machine off ten hours (the drive unchanged), three more hours.
      {"the machine off for 10 hours mid-trend",
       Trace()
           .Sampled(0, 3 * kHour, kMinute, Steady)
           .Sampled(13 * kHour, 16 * kHour, kMinute, [](std::int64_t t) { return Steady(t - 10 * kHour); }),
       16 * kHour, 94, 0.25},
      // A 100 GB drive: hourly samples from 10 % to 60 % used, then 12 minutes without change.
      {"hourly samples of a fast fill, then 12 unchanged minutes",
       [] {
         Trace trace{100, {}};
         const Level fill = [](std::int64_t t) {
           return 90.0 - 10.0 * static_cast<double>(std::min(t, 5 * kHour)) / kHour;
         };
         return trace.Sampled(0, 5 * kHour, kHour, fill)
             .Sampled(5 * kHour + kMinute, 5 * kHour + 12 * kMinute, kMinute, fill);
       }(),
       5 * kHour + 12 * kMinute, 4, 0.25},
  };
}

TEST(FillTracesTest, TheRateFollowsTimeNotTheNumberOfSamples) {
  for (const TraceCase& c : TraceCases()) {
    SCOPED_TRACE(c.name);
    const FillForecast forecast = c.trace.At(c.now);
    if (!c.fullInHours) {
      EXPECT_EQ(forecast.state, FillState::kNotFilling);
      EXPECT_EQ(FillForecastText(forecast), "Not filling up");
      continue;
    }
    ASSERT_EQ(forecast.state, FillState::kFilling) << FillForecastText(forecast);
    EXPECT_NEAR(static_cast<double>(*forecast.fullInSeconds) / kHour, *c.fullInHours, *c.fullInHours * c.tolerance);
  }
}

// One forecast every two minutes from `from` to `to`, each handed to the notification rule.
struct Walk {
  int filling = 0;
  int told = 0;
};
Walk WalkTrace(const Trace& trace, std::int64_t from, std::int64_t to,
               const std::function<bool(std::int64_t)>& mustNotFill) {
  Walk walk;
  FillAlerts alerts;
  for (std::int64_t t = from; t <= to; t += 2 * kMinute) {
    const FillForecast forecast = trace.At(t);
    const SpaceSample& last = *std::find_if(trace.samples.rbegin(), trace.samples.rend(),
                                            [&](const SpaceSample& s) { return s.time <= kStart + t; });
    if (forecast.state == FillState::kFilling) {
      ++walk.filling;
      EXPECT_FALSE(mustNotFill(t)) << "full in " << FillForecastText(forecast) << " at minute " << t / kMinute;
    }
    if (alerts.Judge("uuid:a", forecast, last.total, last.available)) ++walk.told;
  }
  return walk;
}

TEST(FillTracesTest, ASawtoothIsNeverFullOnTheWayDownNorTold) {
  // A 100 GB drive fills 5 GB in 6 hours (30 GB available down to 25), then a cleanup of half an
  // hour frees it again; for a day and a half. Its first minute is too small a change to tell from
  // the fill; from the second on the drive is not filling up.
  constexpr std::int64_t kCycle = 6 * kHour + 30 * kMinute;
  const auto level = [](std::int64_t t) {
    const std::int64_t phase = t % kCycle;
    if (phase < 6 * kHour) return 30.0 - 5.0 * static_cast<double>(phase) / (6 * kHour);
    return 25.0 + 5.0 * static_cast<double>(phase - 6 * kHour) / (30 * kMinute);
  };
  const Trace trace = Trace{100, {}}.Sampled(0, 36 * kHour, kMinute, level);
  const Walk walk =
      WalkTrace(trace, 6 * kHour, 36 * kHour, [](std::int64_t t) { return t % kCycle >= 6 * kHour + 2 * kMinute; });
  EXPECT_GT(walk.filling, 0) << "the fills between the cleanups are seen";
  EXPECT_EQ(walk.told, 0);
}

TEST(FillTracesTest, AOneOffJumpMakesNoTrendAndIsNotTold) {
  // A 100 GB drive with 30 GB available, a 4 GB download in one minute, then nothing: at the
  // jump's rate it would be full within a day.
  const Trace trace =
      Trace{100, {}}.Sampled(0, 18 * kHour, kMinute, [](std::int64_t t) { return t < 6 * kHour ? 30.0 : 26.0; });
  const Walk walk = WalkTrace(trace, 6 * kHour, 18 * kHour, [](std::int64_t) { return true; });
  EXPECT_EQ(walk.told, 0);
}

TEST(FillTracesTest, NoiseAroundAFlatLineIsNotFilling) {
  // +-1 % of a 100 GB drive around 50 GB available, from a fixed pseudo-random sequence.
  std::uint32_t seed = 12345;
  const auto noisy = [&seed](std::int64_t) {
    seed = seed * 1664525u + 1013904223u;
    return 50.0 + 2.0 * (static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) - 0.5);
  };
  const Trace trace = Trace{100, {}}.Sampled(0, 18 * kHour, kMinute, noisy);
  WalkTrace(trace, 6 * kHour, 18 * kHour, [](std::int64_t) { return true; });
}

TEST(FillTracesTest, ASteadyFastFillIsToldOnceAfterAWholeHour) {
  // A 100 GB drive with 35 GB available, 1.5 GB more used an hour: under 24 hours to full once
  // under 36 GB are left, which is already under 40 %. Told once, an hour after the forecast first
  // said under a day.
  const Trace trace = Trace{100, {}}.Sampled(
      0, 20 * kHour, kMinute, [](std::int64_t t) { return 35.0 - 1.5 * static_cast<double>(t) / kHour; });
  FillAlerts alerts;
  std::optional<std::int64_t> firstSoon;
  std::vector<std::int64_t> told;
  for (std::int64_t t = 6 * kHour; t <= 20 * kHour; t += kMinute) {
    const FillForecast forecast = trace.At(t);
    if (!firstSoon && forecast.fullInSeconds && *forecast.fullInSeconds < 24 * kHour) firstSoon = t;
    const SpaceSample& last = trace.samples[static_cast<std::size_t>(t / kMinute)];
    if (alerts.Judge("uuid:a", forecast, last.total, last.available)) told.push_back(t);
  }
  ASSERT_TRUE(firstSoon.has_value());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], *firstSoon + kHour);
}

TEST(FillTracesTest, TheFilesRunningOutFirstSetTheTimeToFull) {
  // The steady fill of space (full in 94 hours) while 50 of 1000 files a hour are taken, 300 left
  // after six hours: full in 6 hours by its files.
  Trace trace;
  trace.Sampled(0, 6 * kHour, kMinute, Steady);
  for (SpaceSample& sample : trace.samples) {
    sample.files = 1000;
    sample.filesFree = static_cast<std::uint64_t>(600.0 - 50.0 * static_cast<double>(sample.time - kStart) / kHour);
  }
  const FillForecast forecast = trace.At(6 * kHour);
  ASSERT_EQ(forecast.state, FillState::kFilling);
  EXPECT_NEAR(static_cast<double>(*forecast.fullInSeconds) / kHour, 6, 6 * 0.25);
  EXPECT_NEAR(*forecast.fillBytesPerDay / kGB, 24, 24 * 0.1) << "the rate stays the space's";
  // Files far from running out leave the space's forecast.
  for (SpaceSample& sample : trace.samples) sample.filesFree = 900;
  EXPECT_NEAR(static_cast<double>(*trace.At(6 * kHour).fullInSeconds) / kHour, 94, 94 * 0.25);
}

}  // namespace
}  // namespace quarvelin
