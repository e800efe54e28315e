/*
 * Puts a drive's history into one sentence and fetches the samples its forecast needs.
 * HistorySummary joins the newest share in use, the oldest one with its age, and the forecast
 * phrase. It takes these from the last and first samples, so the samples must come oldest first.
 * ForecastOfDrive reads the clock once and uses that one time for its queries and for the fit.
 */
#include "drives/history_summary.h"

#include <algorithm>

#include "base/rounded_percent.h"

namespace quarvelin {
namespace {

const char* SpanAgo(HistorySpan span) {
  switch (span) {
    case HistorySpan::kSixHours:
      return "6 hours ago";
    case HistorySpan::kDay:
      return "a day ago";
    case HistorySpan::kWeek:
      return "a week ago";
    case HistorySpan::kMonth:
      return "a month ago";
    case HistorySpan::kYear:
      break;
  }
  return "a year ago";
}

std::string ForecastPhrase(const FillForecast& forecast) {
  switch (forecast.state) {
    case FillState::kTooLittleHistory:
      return "too little history yet";
    case FillState::kNotFilling:
      return "not filling up";
    case FillState::kFilling:
      break;
  }
  // A filling state that carries no time counts as 0 seconds instead of reading an empty optional.
  return "full in about " + AboutDuration(forecast.fullInSeconds.value_or(0));
}

}  // namespace

std::int64_t SpanSeconds(HistorySpan span) {
  switch (span) {
    case HistorySpan::kSixHours:
      return 6 * 3600;
    case HistorySpan::kDay:
      return 86400;
    case HistorySpan::kWeek:
      return 7 * 86400;
    case HistorySpan::kMonth:
      return 30 * 86400;
    case HistorySpan::kYear:
      break;
  }
  return 365 * 86400;
}

HistorySpan SpanShowing(std::int64_t age) {
  // The spans run shortest first, so the first that fits is the shortest: an age of 100000 seconds
  // is past the day's 86400 and gives the week.
  for (const HistorySpan span : kHistorySpans)
    if (age <= SpanSeconds(span)) return span;
  return HistorySpan::kYear;
}

int UsedPercentOf(const SpaceSample& sample) {
  if (sample.total == 0) return 0;
  const auto total = static_cast<std::int64_t>(sample.total);
  // Available space above the total is cut to the total, which keeps the share from going
  // negative: 120 available of 100 reads as 0 % used.
  const auto available = static_cast<std::int64_t>(std::min(sample.available, sample.total));
  return static_cast<int>(RoundedPercent(total - available, total));
}

std::string HistorySummary(std::span<const SpaceSample> samples, HistorySpan span, std::int64_t now,
                           const FillForecast& forecast) {
  if (samples.empty()) return "No history yet";
  const SpaceSample& first = samples.front();
  const SpaceSample& last = samples.back();
  std::string text = "Used " + std::to_string(UsedPercentOf(last)) + " % now";
  const std::int64_t age = now - first.time;
  if (samples.size() > 1 && age > 0) {
    // A history that reaches back at least nine tenths of the span counts as the whole span.
    const bool whole = age * 10 >= SpanSeconds(span) * 9;
    // For a week (604800 seconds) an age of 544320 or more reads "a week ago"; a younger history
    // has its own age named.
    text += ", " + std::to_string(UsedPercentOf(first)) + " % " + (whole ? SpanAgo(span) : AboutDuration(age) + " ago");
  }
  return text + "; " + ForecastPhrase(forecast);
}

FillForecast ForecastOfDrive(DriveHistory& history, const std::string& key) {
  const std::int64_t now = history.Now();
  // Most often the last six hours hold samples throughout; only a gap in them (the machine off,
  // nothing sampling) needs the rest of the day's samples.
  std::vector<SpaceSample> samples = history.Samples(key, now - kForecastWindowSeconds);
  if (!SampledThroughWindow(samples, now)) samples = history.Samples(key, now - kForecastLookBackSeconds);
  return ForecastFill(samples, now);
}

}  // namespace quarvelin
