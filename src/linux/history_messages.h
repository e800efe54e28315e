#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_history.h"

// The messages between the program and the history helper (quarvelin-history), one per packet of a
// sequenced-packet socket pair. The program hands over a minute's samples, asks for the drives'
// forecasts alone or for a drive's series; the helper answers each request under its ticket, in the
// order asked: the forecasts, or the series in one or more packets (the last one marked).
namespace quarvelin {

enum class HistoryRequestType : std::uint8_t { kRecord = 1, kSeries = 2, kForecasts = 3 };

struct HistoryRequest {
  HistoryRequestType type = HistoryRequestType::kRecord;
  std::uint64_t ticket = 0;
  std::int64_t time = 0;           // the program's clock when asked: the sample's time, or "now"
  std::string folder;              // where the history lies
  std::vector<DriveSpace> drives;  // kRecord; kForecasts: their keys alone are read
  std::string key;                 // kSeries
  std::int64_t span = 0;           // kSeries: seconds back from `time`
};

std::string EncodeHistoryRequest(const HistoryRequest& request);
bool DecodeHistoryRequest(std::string_view message, HistoryRequest& request);

// kResting: the helper has answered all it read and ends after some idle time; a request sent
// after it has not been read, and goes to the next helper.
enum class HistoryAnswerType : std::uint8_t { kForecasts = 1, kSeries = 2, kResting = 3 };

// Most samples in one packet of a series (a year of hourly ones takes three).
constexpr std::uint32_t kMostSamplesPerAnswer = 4096;

struct HistoryAnswer {
  HistoryAnswerType type = HistoryAnswerType::kForecasts;
  std::uint64_t ticket = 0;
  std::string status;                   // the history's Status()
  std::string notice;                   // its TakeNotice()
  std::vector<FillForecast> forecasts;  // kForecasts: one per drive of the request (kRecord or kForecasts)
  std::int64_t now = 0;                 // kSeries
  FillForecast forecast;                // kSeries
  std::vector<SpaceSample> samples;     // kSeries: this packet's part
  bool last = true;                     // kSeries: no more parts follow
};

std::string EncodeHistoryAnswer(const HistoryAnswer& answer);
bool DecodeHistoryAnswer(std::string_view message, HistoryAnswer& answer);

}  // namespace quarvelin
