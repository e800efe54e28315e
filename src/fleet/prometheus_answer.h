#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The answers of a Prometheus server's query API (/api/v1/query), read as untrusted input.
namespace quarvelin {

using SeriesLabels = std::map<std::string, std::string, std::less<>>;

struct SeriesPoint {
  double time = 0;  // seconds since the epoch
  double value = 0;
};

// One series of an answer: its labels and its points (one for an instant vector or a scalar).
struct AnsweredSeries {
  SeriesLabels labels;
  std::vector<SeriesPoint> points;
};

struct QueryAnswer {
  std::vector<AnsweredSeries> series;
  std::string error;  // empty when the answer was read; else why not (the server's own words too)
};

// Reads an answer of resultType vector, matrix or scalar. Anything else, a failed status, or a
// text that is no such JSON gives the error.
QueryAnswer ReadQueryAnswer(std::string_view body);

// The label's value in the series; empty when it has none.
std::string_view LabelOf(const AnsweredSeries& series, std::string_view name);

}  // namespace quarvelin
