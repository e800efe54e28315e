#include "drives/fill_forecast.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarvelin {
namespace {

constexpr double kSecondsPerDay = 86400.0;
// Rates between every two samples grow with the square of their count: more samples than this are
// thinned evenly (six hours of minute samples to one every three minutes).
constexpr std::size_t kMostSamples = 120;

std::vector<SpaceSample> WindowOf(std::span<const SpaceSample> samples, std::int64_t now) {
  std::vector<SpaceSample> window;
  for (const SpaceSample& sample : samples) {
    if (sample.time <= now && sample.time >= now - kForecastWindowSeconds && sample.total > 0) window.push_back(sample);
  }
  std::sort(window.begin(), window.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  if (window.size() <= kMostSamples) return window;
  std::vector<SpaceSample> thinned;
  thinned.reserve(kMostSamples);
  for (std::size_t i = 0; i < kMostSamples; ++i)
    thinned.push_back(window[i * (window.size() - 1) / (kMostSamples - 1)]);
  return thinned;
}

// The median of the slopes of available space between every two samples of different times, in
// bytes per second.
double MedianSlope(const std::vector<SpaceSample>& window) {
  std::vector<double> slopes;
  slopes.reserve(window.size() * (window.size() - 1) / 2);
  for (std::size_t i = 0; i < window.size(); ++i) {
    for (std::size_t j = i + 1; j < window.size(); ++j) {
      const auto seconds = static_cast<double>(window[j].time - window[i].time);
      if (seconds <= 0) continue;
      slopes.push_back((static_cast<double>(window[j].available) - static_cast<double>(window[i].available)) / seconds);
    }
  }
  if (slopes.empty()) return 0;
  const auto middle = slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2);
  std::nth_element(slopes.begin(), middle, slopes.end());
  if (slopes.size() % 2 == 1) return *middle;
  const double upper = *middle;
  const double lower = *std::max_element(slopes.begin(), middle);
  return (lower + upper) / 2;
}

std::string Counted(std::int64_t count, const char* unit) {
  return std::to_string(count) + ' ' + unit + (count == 1 ? "" : "s");
}

}  // namespace

FillForecast ForecastFill(std::span<const SpaceSample> samples, std::int64_t now) {
  const std::vector<SpaceSample> window = WindowOf(samples, now);
  FillForecast forecast;
  if (window.size() < 2 || window.back().time - window.front().time < kForecastLeastSpanSeconds) return forecast;
  const double fillPerSecond = -MedianSlope(window);
  forecast.fillBytesPerDay = fillPerSecond * kSecondsPerDay;
  forecast.state = FillState::kNotFilling;
  if (fillPerSecond <= 0) return forecast;
  const double seconds =
      static_cast<double>(window.back().available) / fillPerSecond - static_cast<double>(now - window.back().time);
  if (seconds > static_cast<double>(kForecastHorizonSeconds)) return forecast;
  forecast.state = FillState::kFilling;
  forecast.fullInSeconds = std::max<std::int64_t>(0, std::llround(seconds));
  return forecast;
}

std::string AboutDuration(std::int64_t seconds) {
  const std::int64_t minutes = (seconds + 30) / 60;
  if (minutes < 90) return Counted(std::max<std::int64_t>(1, minutes), "minute");
  const std::int64_t hours = (seconds + 1800) / 3600;
  if (hours < 48) return Counted(hours, "hour");
  const std::int64_t days = (seconds + 43200) / 86400;
  if (days < 730) return Counted(days, "day");
  return Counted((days + 182) / 365, "year");
}

std::string FillForecastText(const FillForecast& forecast) {
  switch (forecast.state) {
    case FillState::kTooLittleHistory:
      return "Too little history yet";
    case FillState::kNotFilling:
      return "Not filling up";
    case FillState::kFilling:
      break;
  }
  return "At this rate full in about " + AboutDuration(forecast.fullInSeconds.value_or(0));
}

std::string FullInColumnText(const FillForecast& forecast) {
  return forecast.fullInSeconds ? AboutDuration(*forecast.fullInSeconds) : std::string("-");
}

}  // namespace quarvelin
