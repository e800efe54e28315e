#include "drives/fill_forecast.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace quarvelin {
namespace {

constexpr double kSecondsPerDay = 86400.0;
// A longer gap between two samples is time nobody sampled: it counts as one minute.
constexpr std::int64_t kLongestCountedGap = 75 * 60;
constexpr std::int64_t kUncountedGap = 60;
constexpr std::int64_t kBucketSeconds = 300;
constexpr double kRecentSeconds = 1800;
constexpr double kLeastSampleWeight = 60;
constexpr double kFillMajority = 0.52;
constexpr double kFillOverScatter = 3.0;

// What a forecast follows: the space available, or the files (inodes) free.
using LeftOf = std::uint64_t (*)(const SpaceSample&);
std::uint64_t AvailableOf(const SpaceSample& sample) { return sample.available; }
std::uint64_t FilesFreeOf(const SpaceSample& sample) { return sample.filesFree; }

// A sample on the sampled time line: `at` seconds before the newest sample, weighing the time it covers.
struct Placed {
  double at;
  double weight;
  std::uint64_t available;
};

// One bucket of samples: when, its median available space and the time it covers.
struct Point {
  double at;
  double available;
  double weight;
};

// A value and its weight, for weighted medians.
using Weighed = std::pair<double, double>;

std::vector<SpaceSample> UsableSamples(std::span<const SpaceSample> samples, std::int64_t now) {
  std::vector<SpaceSample> usable;
  usable.reserve(samples.size());
  for (const SpaceSample& sample : samples) {
    if (sample.time <= now && sample.time >= now - kForecastLookBackSeconds && sample.total > 0)
      usable.push_back(sample);
  }
  const auto byTime = [](const SpaceSample& a, const SpaceSample& b) { return a.time < b.time; };
  if (!std::is_sorted(usable.begin(), usable.end(), byTime)) std::sort(usable.begin(), usable.end(), byTime);
  return usable;
}

double CountedGap(std::int64_t gap) { return static_cast<double>(gap <= kLongestCountedGap ? gap : kUncountedGap); }

// Each sample covers half the counted gap to either neighbour (the whole of it where it has one).
void Weigh(std::vector<Placed>& placed) {
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const double before = i > 0 ? placed[i].at - placed[i - 1].at : -1;
    const double after = i + 1 < placed.size() ? placed[i + 1].at - placed[i].at : -1;
    const double covered = before >= 0 && after >= 0 ? (before + after) / 2 : std::max(before, after);
    placed[i].weight = std::max(covered, kLeastSampleWeight);
  }
}

// The samples of the newest six hours of sampled time, oldest first.
std::vector<Placed> PlaceInWindow(const std::vector<SpaceSample>& usable, LeftOf left) {
  std::vector<Placed> placed;
  double at = 0;
  for (std::size_t i = usable.size(); i-- > 0;) {
    if (i + 1 < usable.size()) at -= CountedGap(usable[i + 1].time - usable[i].time);
    if (at < -static_cast<double>(kForecastWindowSeconds)) break;
    placed.push_back({at, 0, left(usable[i])});
  }
  std::reverse(placed.begin(), placed.end());
  Weigh(placed);
  return placed;
}

std::int64_t BucketOf(double at) { return static_cast<std::int64_t>(std::floor(-at / kBucketSeconds)); }

Point PointOf(std::span<const Placed> bucket, std::vector<std::uint64_t>& scratch) {
  Point point{0, 0, 0};
  scratch.clear();
  for (const Placed& sample : bucket) {
    point.weight += sample.weight;
    point.at += sample.at * sample.weight;
    scratch.push_back(sample.available);
  }
  point.at /= point.weight;
  const auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(scratch.size() / 2);
  std::nth_element(scratch.begin(), middle, scratch.end());
  point.available = static_cast<double>(*middle);
  return point;
}

std::vector<Point> Bucketed(const std::vector<Placed>& placed) {
  std::vector<Point> points;
  std::vector<std::uint64_t> scratch;
  std::size_t first = 0;
  for (std::size_t i = 1; i <= placed.size(); ++i) {
    if (i < placed.size() && BucketOf(placed[i].at) == BucketOf(placed[first].at)) continue;
    points.push_back(PointOf(std::span(placed).subspan(first, i - first), scratch));
    first = i;
  }
  return points;
}

// The lower weighted median: the least value with at least half the weight at or below it.
double WeightedMedian(std::vector<Weighed>& values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  double total = 0;
  for (const auto& [value, weight] : values) total += weight;
  double below = 0;
  for (const auto& [value, weight] : values) {
    below += weight;
    if (below * 2 >= total) return value;
  }
  return values.back().first;
}

// The fill rates (bytes per sampled second) between every two points, each pair weighing the
// product of the points' weights.
std::vector<Weighed> PairRates(std::span<const Point> points) {
  std::vector<Weighed> rates;
  rates.reserve(points.size() * (points.size() - 1) / 2);
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = i + 1; j < points.size(); ++j) {
      const double seconds = points[j].at - points[i].at;
      if (seconds <= 0) continue;
      rates.emplace_back((points[i].available - points[j].available) / seconds, points[i].weight * points[j].weight);
    }
  }
  return rates;
}

double FillingShare(const std::vector<Weighed>& rates) {
  double filling = 0;
  double total = 0;
  for (const auto& [rate, weight] : rates) {
    total += weight;
    if (rate > 0) filling += weight;
  }
  return total > 0 ? filling / total : 0;
}

// The median distance of the points from the line of the rate through their median.
double Scatter(std::span<const Point> points, double rate) {
  std::vector<Weighed> levels;
  levels.reserve(points.size());
  for (const Point& point : points) levels.emplace_back(point.available + rate * point.at, point.weight);
  const double middle = WeightedMedian(levels);
  for (auto& [level, weight] : levels) level = std::abs(level - middle);
  return WeightedMedian(levels);
}

// True when the newest sample has more space available than the median of the last half hour by
// more than the scatter allows: a cleanup under way, or just done.
bool EmptyingLately(std::span<const Placed> placed, double scatter) {
  std::vector<std::uint64_t> recent;
  for (auto sample = placed.rbegin(); sample != placed.rend() && sample->at >= -kRecentSeconds; ++sample)
    recent.push_back(sample->available);
  const auto middle = recent.begin() + static_cast<std::ptrdiff_t>(recent.size() / 2);
  std::nth_element(recent.begin(), middle, recent.end());
  return static_cast<double>(placed.back().available) - static_cast<double>(*middle) > kFillOverScatter * scatter;
}

// Whether the fitted rate is a fill the user should be told of (see the header).
bool Filling(std::span<const Placed> placed, std::span<const Point> points, const std::vector<Weighed>& rates,
             double rate) {
  if (rate <= 0 || FillingShare(rates) <= kFillMajority) return false;
  const double scatter = Scatter(points, rate);
  return rate * -placed.front().at > kFillOverScatter * scatter && !EmptyingLately(placed, scatter);
}

std::string Counted(std::int64_t count, const char* unit) {
  return std::to_string(count) + ' ' + unit + (count == 1 ? "" : "s");
}

}  // namespace

namespace {

// The forecast of one measure (space or files) from usable samples.
FillForecast ForecastOf(const std::vector<SpaceSample>& usable, std::int64_t now, LeftOf left) {
  const std::vector<Placed> placed = PlaceInWindow(usable, left);
  FillForecast forecast;
  forecast.madeAt = now;
  if (placed.size() < 2 || -placed.front().at < static_cast<double>(kForecastLeastSpanSeconds)) return forecast;
  const std::vector<Point> points = Bucketed(placed);
  std::vector<Weighed> rates = PairRates(points);
  const double rate = WeightedMedian(rates);
  forecast.fillBytesPerDay = rate * kSecondsPerDay;
  forecast.state = FillState::kNotFilling;
  if (!Filling(placed, points, rates, rate)) return forecast;
  const double seconds =
      static_cast<double>(left(usable.back())) / rate - static_cast<double>(now - usable.back().time);
  if (seconds > static_cast<double>(kForecastHorizonSeconds)) return forecast;
  forecast.state = FillState::kFilling;
  forecast.fullInSeconds = std::max<std::int64_t>(0, std::llround(seconds));
  return forecast;
}

}  // namespace

FillForecast ForecastFill(std::span<const SpaceSample> samples, std::int64_t now) {
  const std::vector<SpaceSample> usable = UsableSamples(samples, now);
  FillForecast forecast = ForecastOf(usable, now, AvailableOf);
  if (std::none_of(usable.begin(), usable.end(), [](const SpaceSample& sample) { return sample.files > 0; }))
    return forecast;
  std::vector<SpaceSample> counted;
  std::copy_if(usable.begin(), usable.end(), std::back_inserter(counted),
               [](const SpaceSample& sample) { return sample.files > 0; });
  const FillForecast files = ForecastOf(counted, now, FilesFreeOf);
  // The drive is full when either runs out: the files may go first.
  if (files.fullInSeconds && (!forecast.fullInSeconds || *files.fullInSeconds < *forecast.fullInSeconds)) {
    forecast.state = FillState::kFilling;
    forecast.fullInSeconds = files.fullInSeconds;
  }
  return forecast;
}

bool SampledThroughWindow(std::span<const SpaceSample> samples, std::int64_t now) {
  if (samples.empty() || samples.front().time - (now - kForecastWindowSeconds) > kLongestCountedGap ||
      now - samples.back().time > kLongestCountedGap)
    return false;
  for (std::size_t i = 1; i < samples.size(); ++i)
    if (samples[i].time - samples[i - 1].time > kLongestCountedGap) return false;
  return true;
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
