#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "drives/fill_forecast.h"
#include "platform/drive_history.h"

namespace quarvelin {

// The spans the history window offers, shortest first.
enum class HistorySpan { kSixHours, kDay, kWeek, kMonth, kYear };
inline constexpr HistorySpan kHistorySpans[] = {HistorySpan::kSixHours, HistorySpan::kDay, HistorySpan::kWeek,
                                                HistorySpan::kMonth, HistorySpan::kYear};

std::int64_t SpanSeconds(HistorySpan span);
// The shortest span that shows a history whose oldest sample is `age` seconds old (the longest
// where none does).
HistorySpan SpanShowing(std::int64_t age);

// The share of the drive in use, as the gauge rounds it: (total - available) / total.
int UsedPercentOf(const SpaceSample& sample);

// What the history window shows in words, for screen readers too: "Used 70 % now, 64 % a week ago;
// full in about 3 days". The samples are the span's, oldest first; where the history is younger
// than the span, its first sample's age is named ("64 % 5 hours ago").
std::string HistorySummary(std::span<const SpaceSample> samples, HistorySpan span, std::int64_t now,
                           const FillForecast& forecast);

// The forecast of a drive from its history at the history's clock: what the details pane shows.
FillForecast ForecastOfDrive(DriveHistory& history, const std::string& key);

}  // namespace quarvelin
