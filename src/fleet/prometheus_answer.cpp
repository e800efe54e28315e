/*
 * Turns the JSON body of a Prometheus query answer into labelled series of points. Scalars,
 * vectors and matrices all end in the same form, so callers need not know which type a query
 * returns. The readers below report failure by a bool or a text, and ReadQueryAnswer puts it into
 * the answer's error. An answer has either an error or series to trust in full, never a part of
 * them; no error and no series means that nothing matched.
 */
#include "fleet/prometheus_answer.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace quarvelin {
namespace {

using Json = nlohmann::json;

// The string at key in the object; empty when it is missing or no string.
std::string StringAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// "1.5e+09", "NaN", "+Inf": the value of a sample, which the API writes as a string.
bool ReadSampleValue(const Json& text, double& value) {
  if (!text.is_string()) return false;
  const std::string& s = text.get_ref<const std::string&>();
  if (s == "NaN") {
    value = std::nan("");
    return true;
  }
  // Handled apart because from_chars accepts no leading '+'.
  if (s == "+Inf" || s == "-Inf") {
    value = s.front() == '+' ? HUGE_VAL : -HUGE_VAL;
    return true;
  }
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole string has to be a number: "12x" parses as 12 but stops early and is refused.
  return error == std::errc() && end == s.data() + s.size();
}

// [time, "value"]
bool ReadPoint(const Json& pair, SeriesPoint& point) {
  // The size is checked before the elements are read, since indexing a const array past its end is
  // undefined.
  if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number()) return false;
  point.time = pair[0].get<double>();
  return ReadSampleValue(pair[1], point.value);
}

bool ReadLabels(const Json& metric, SeriesLabels& labels) {
  if (!metric.is_object()) return false;
  for (const auto& [name, value] : metric.items()) {
    if (!value.is_string()) return false;
    labels.emplace(name, value.get<std::string>());
  }
  return true;
}

bool ReadSeries(const Json& item, bool matrix, AnsweredSeries& series) {
  if (!item.is_object()) return false;
  const auto metric = item.find("metric");
  // A series without "metric" is accepted and has no labels; one with a label that is no string is
  // refused.
  if (metric != item.end() && !ReadLabels(*metric, series.labels)) return false;
  if (!matrix) {
    const auto value = item.find("value");
    // The point is added before it is read, so a failure leaves an unfinished one behind, which
    // ReadQueryAnswer clears.
    return value != item.end() && ReadPoint(*value, series.points.emplace_back());
  }
  const auto values = item.find("values");
  if (values == item.end() || !values->is_array()) return false;
  series.points.reserve(values->size());
  for (const Json& pair : *values)
    if (!ReadPoint(pair, series.points.emplace_back())) return false;
  return true;
}

std::string ReadData(const Json& data, QueryAnswer& answer) {
  if (!data.is_object()) return "its data is missing";
  const std::string type = StringAt(data, "resultType");
  const auto result = data.find("result");
  if (result == data.end()) return "its result is missing";
  // A scalar's result is the [time, value] pair itself and not a list of series, so it is read
  // before the array check below and becomes one series without labels.
  if (type == "scalar") {
    AnsweredSeries& series = answer.series.emplace_back();
    return ReadPoint(*result, series.points.emplace_back()) ? "" : "its scalar is not [time, value]";
  }
  if ((type != "vector" && type != "matrix") || !result->is_array()) return "its result is not a vector";
  answer.series.reserve(result->size());
  for (const Json& item : *result)
    if (!ReadSeries(item, type == "matrix", answer.series.emplace_back())) return "a series in it is not readable";
  return {};
}

}  // namespace

QueryAnswer ReadQueryAnswer(std::string_view body) {
  QueryAnswer answer;
  // The false turns off exceptions: a malformed body gives a discarded value, tested next.
  const Json document = Json::parse(body, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    answer.error = "the answer is not JSON";
    return answer;
  }
  if (StringAt(document, "status") != "success") {
    const std::string error = StringAt(document, "error");
    answer.error = error.empty() ? "the server did not answer with success" : "the server says: " + error;
    return answer;
  }
  const auto data = document.find("data");
  answer.error = data == document.end() ? "its data is missing" : ReadData(*data, answer);
  if (!answer.error.empty()) {
    answer.error = "the answer cannot be read: " + answer.error;
    // Drops the series read before the problem, so callers that look only at the series see none.
    answer.series.clear();
  }
  return answer;
}

// The view points into the series and is valid only as long as its labels are. A missing label and
// an empty one look the same, as they do in Prometheus.
std::string_view LabelOf(const AnsweredSeries& series, std::string_view name) {
  const auto found = series.labels.find(name);
  return found == series.labels.end() ? std::string_view{} : std::string_view(found->second);
}

}  // namespace quarvelin
