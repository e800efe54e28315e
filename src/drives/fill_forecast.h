#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/drive_history.h"

namespace quarvelin {

// The samples a forecast looks at, and the least span of them it needs.
inline constexpr std::int64_t kForecastWindowSeconds = 6 * 3600;
inline constexpr std::int64_t kForecastLeastSpanSeconds = 3600;
// A drive that would take longer than this to fill counts as not filling up.
inline constexpr std::int64_t kForecastHorizonSeconds = 5LL * 365 * 24 * 3600;

// The forecast at `now` from a drive's samples (any order). It looks at the samples of the last six
// hours, needs at least one hour of them, and takes the median of the rates between every two of
// them (Theil-Sen), so one cleanup or one burst moves it little. Samples later than `now` (from
// before the clock was set back) are left out, so a clock jump makes no rate of its own.
FillForecast ForecastFill(std::span<const SpaceSample> samples, std::int64_t now);

// "3 days", "5 hours", "1 minute": a duration as the forecast texts give it, rounded.
std::string AboutDuration(std::int64_t seconds);
// "At this rate full in about 3 days", "Not filling up", "Too little history yet".
std::string FillForecastText(const FillForecast& forecast);
// "3 days" while filling, "-" otherwise: the terminal view's column.
std::string FullInColumnText(const FillForecast& forecast);

}  // namespace quarvelin
