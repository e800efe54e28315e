#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/drive_history.h"

namespace quarvelin {

// The forecast looks at the last six hours in which the drive was sampled, found among the samples
// of the last day (a night with the machine off lies between them), and needs at least an hour.
inline constexpr std::int64_t kForecastWindowSeconds = 6 * 3600;
inline constexpr std::int64_t kForecastLookBackSeconds = 24 * 3600;
inline constexpr std::int64_t kForecastLeastSpanSeconds = 3600;
// A drive that would take longer than this to fill counts as not filling up.
inline constexpr std::int64_t kForecastHorizonSeconds = 5LL * 365 * 24 * 3600;

// The forecast at `now` from a drive's samples (any order; those later than `now`, from before the
// clock was set back, are left out).
//
// The fit: the samples are laid on a time line on which a gap longer than 75 minutes (the machine
// off or asleep, no program sampling) counts as one minute, so a gap neither makes nor breaks a
// trend. The newest six hours of that line are cut into 5-minute buckets, each one point: the median
// of its samples, weighing by the time its samples cover (a folded hourly sample weighs an hour,
// a minute sample a minute). The rate is the weighted median of the rates between every two points,
// each pair weighing the product of the two weights (Theil-Sen over time, not over samples): one
// cleanup, one download or one burst moves it little, and minute samples do not outvote hourly ones.
// The drive counts as filling only when
//  - more than 52 % of that weight shows it filling: a drive that filled and then stood still reads
//    "Not filling up" once the still part is about 4 hours 10 minutes of the six (until then the
//    trend fades: its rate falls); a single jump, at most half the weight, never makes a trend;
//  - the fill over the six hours stands out of the points' scatter around the fitted line (3 times
//    their median distance), so noise around a flat line is not a trend;
//  - the newest sample has no more space available than the median of the last half hour, beyond
//    that scatter: no "full in" while a cleanup runs, nor for some minutes after it.
FillForecast ForecastFill(std::span<const SpaceSample> samples, std::int64_t now);

// True when the samples (oldest first) cover the six hours before `now` without a gap the
// forecast would skip: then the day's samples before them need not be read.
bool SampledThroughWindow(std::span<const SpaceSample> samples, std::int64_t now);

// "3 days", "5 hours", "1 minute": a duration as the forecast texts give it, rounded.
std::string AboutDuration(std::int64_t seconds);
// "At this rate full in about 3 days", "Not filling up", "Too little history yet".
std::string FillForecastText(const FillForecast& forecast);
// "3 days" while filling, "-" otherwise: the terminal view's column.
std::string FullInColumnText(const FillForecast& forecast);

}  // namespace quarvelin
