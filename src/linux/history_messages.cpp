/*
 * Turns history requests and answers into packets and back. Each message opens with a type byte,
 * then its ticket and common fields, and the type decides what follows. Nothing in a packet names
 * its fields, so each encoder and its decoder must handle the same fields in the same order and
 * widths. A decoder returns false for an unknown type, a failed read or bytes left over, and what
 * it has filled by then must not be used.
 */
#include "linux/history_messages.h"

#include "base/message_coding.h"

namespace quarvelin {
namespace {

// The element sizes handed to GetCount when a list's length is read. They must follow the fields
// written below: a drive has a key of varying length, so its 36 bytes are a least size.
constexpr std::size_t kLeastDriveBytes = 4 + 8 + 8 + 8 + 8;
constexpr std::size_t kSampleBytes = 8 + 8 + 8 + 8 + 8;
// In the order PutForecast writes: state, rate flag, rate, time flag, time, madeAt, 27 bytes
// together.
constexpr std::size_t kForecastBytes = 1 + 1 + 8 + 1 + 8 + 8;

// A missing value is sent as flag 0 and a zero in its place, so a forecast has the same size with
// or without it, and a real 0 stays distinct from none.
void PutForecast(MessageWriter& writer, const FillForecast& forecast) {
  writer.Put(static_cast<std::uint8_t>(forecast.state));
  writer.Put(static_cast<std::uint8_t>(forecast.fillBytesPerDay.has_value())).Put(forecast.fillBytesPerDay.value_or(0));
  writer.Put(static_cast<std::uint8_t>(forecast.fullInSeconds.has_value())).Put(forecast.fullInSeconds.value_or(0));
  writer.Put(forecast.madeAt);
}

// The state is checked against kFilling, the highest one accepted, before the cast; a state added
// after it needs this bound moved. The values are read even when their flags are 0, to stay in
// step with PutForecast.
bool GetForecast(MessageReader& reader, FillForecast& forecast) {
  std::uint8_t state = 0;
  std::uint8_t hasRate = 0;
  std::uint8_t hasFull = 0;
  double rate = 0;
  std::int64_t full = 0;
  if (!reader.Get(state) || state > static_cast<std::uint8_t>(FillState::kFilling) || !reader.Get(hasRate) ||
      !reader.Get(rate) || !reader.Get(hasFull) || !reader.Get(full) || !reader.Get(forecast.madeAt))
    return false;
  forecast.state = static_cast<FillState>(state);
  forecast.fillBytesPerDay = hasRate != 0 ? std::optional(rate) : std::nullopt;
  forecast.fullInSeconds = hasFull != 0 ? std::optional(full) : std::nullopt;
  return true;
}

}  // namespace

std::string EncodeHistoryRequest(const HistoryRequest& request) {
  MessageWriter writer;
  writer.Put(static_cast<std::uint8_t>(request.type)).Put(request.ticket).Put(request.time).PutText(request.folder);
  // kRecord and kForecasts share one layout, so a forecast request carries the drives' figures
  // too.
  if (request.type != HistoryRequestType::kSeries) {
    writer.Put(static_cast<std::uint32_t>(request.drives.size()));
    for (const DriveSpace& drive : request.drives)
      writer.PutText(drive.key).Put(drive.total).Put(drive.available).Put(drive.files).Put(drive.filesFree);
  } else {
    writer.PutText(request.key).Put(request.span);
  }
  return writer.Take();
}

bool DecodeHistoryRequest(std::string_view message, HistoryRequest& request) {
  MessageReader reader(message);
  std::uint8_t type = 0;
  // The types run from 1 without gaps, so a range check is enough: 0 and 4 are both refused.
  if (!reader.Get(type) || type < 1 || type > static_cast<std::uint8_t>(HistoryRequestType::kForecasts)) return false;
  request.type = static_cast<HistoryRequestType>(type);
  if (!reader.Get(request.ticket) || !reader.Get(request.time) || !reader.GetText(request.folder)) return false;
  // Cleared for kSeries as well, so a reused request keeps no drives from an earlier message; key
  // and span are set only for kSeries.
  request.drives.clear();
  if (request.type != HistoryRequestType::kSeries) {
    std::uint32_t count = 0;
    if (!reader.GetCount(count, kLeastDriveBytes)) return false;
    request.drives.resize(count);
    for (DriveSpace& drive : request.drives)
      if (!reader.GetText(drive.key) || !reader.Get(drive.total) || !reader.Get(drive.available) ||
          !reader.Get(drive.files) || !reader.Get(drive.filesFree))
        return false;
  } else if (!reader.GetText(request.key) || !reader.Get(request.span)) {
    return false;
  }
  return reader.AtEnd();
}

std::string EncodeHistoryAnswer(const HistoryAnswer& answer) {
  MessageWriter writer;
  writer.Put(static_cast<std::uint8_t>(answer.type)).Put(answer.ticket).PutText(answer.status).PutText(answer.notice);
  // A resting answer ends after the notice, and its decoder expects nothing more.
  if (answer.type == HistoryAnswerType::kResting) return writer.Take();
  if (answer.type == HistoryAnswerType::kForecasts) {
    writer.Put(static_cast<std::uint32_t>(answer.forecasts.size()));
    for (const FillForecast& forecast : answer.forecasts) PutForecast(writer, forecast);
  } else {
    writer.Put(answer.now);
    PutForecast(writer, answer.forecast);
    // The last mark stands ahead of the samples, and each packet of a series repeats now and the
    // forecast.
    writer.Put(static_cast<std::uint8_t>(answer.last)).Put(static_cast<std::uint32_t>(answer.samples.size()));
    for (const SpaceSample& sample : answer.samples)
      writer.Put(sample.time).Put(sample.total).Put(sample.available).Put(sample.files).Put(sample.filesFree);
  }
  return writer.Take();
}

bool DecodeHistoryAnswer(std::string_view message, HistoryAnswer& answer) {
  MessageReader reader(message);
  std::uint8_t type = 0;
  if (!reader.Get(type) || type < 1 || type > static_cast<std::uint8_t>(HistoryAnswerType::kResting)) return false;
  answer.type = static_cast<HistoryAnswerType>(type);
  if (!reader.Get(answer.ticket) || !reader.GetText(answer.status) || !reader.GetText(answer.notice)) return false;
  std::uint32_t count = 0;
  // Both lists are emptied before the type is looked at, so a reused answer holds only this
  // packet's part; joining the parts of a series is left to the caller.
  answer.forecasts.clear();
  answer.samples.clear();
  if (answer.type == HistoryAnswerType::kResting) return reader.AtEnd();
  if (answer.type == HistoryAnswerType::kForecasts) {
    if (!reader.GetCount(count, kForecastBytes)) return false;
    answer.forecasts.resize(count);
    for (FillForecast& forecast : answer.forecasts)
      if (!GetForecast(reader, forecast)) return false;
    return reader.AtEnd();
  }
  std::uint8_t last = 0;
  if (!reader.Get(answer.now) || !GetForecast(reader, answer.forecast) || !reader.Get(last) ||
      !reader.GetCount(count, kSampleBytes))
    return false;
  answer.last = last != 0;
  answer.samples.resize(count);
  for (SpaceSample& sample : answer.samples)
    if (!reader.Get(sample.time) || !reader.Get(sample.total) || !reader.Get(sample.available) ||
        !reader.Get(sample.files) || !reader.Get(sample.filesFree))
      return false;
  return reader.AtEnd();
}

}  // namespace quarvelin
