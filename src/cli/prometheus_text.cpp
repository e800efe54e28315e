#include <array>
#include <string_view>

#include "cli/monitoring_forms.h"
#include "cli/terminal_text.h"

namespace quarvelin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// A label value in double quotes: backslash, quote and line feed escaped, bytes that are not
// UTF-8 replaced.
std::string LabelValue(std::string_view text) {
  std::string value = "\"";
  while (!text.empty()) {
    const std::size_t length = Utf8Length(text);
    if (length == 0) {
      value += kReplacement;
      text.remove_prefix(1);
      continue;
    }
    const char c = text.front();
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '"') {
      value += "\\\"";
    } else if (c == '\n') {
      value += "\\n";
    } else {
      value.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return value + "\"";
}

std::string Labels(const SurveyedDrive& drive) {
  return "{drive=" + LabelValue(drive.drive) + ",mountpoint=" + LabelValue(drive.mountPoint) +
         ",fstype=" + LabelValue(drive.fileSystem) + ",kind=" + LabelValue(KindName(drive.kind)) + "}";
}

struct Metric {
  std::string_view name;
  std::string_view help;
  bool measuredOnly;
  std::int64_t (*value)(const SurveyedDrive&);
};

const std::array kMetrics{
    Metric{"quarvelin_drive_size_bytes", "Size of the drive's file system in bytes.", true,
           [](const SurveyedDrive& d) { return d.bytes->total; }},
    Metric{"quarvelin_drive_free_bytes", "Free bytes of the drive, with the blocks kept for root.", true,
           [](const SurveyedDrive& d) { return d.bytes->free; }},
    Metric{"quarvelin_drive_avail_bytes", "Bytes of the drive available to the user who ran the survey.", true,
           [](const SurveyedDrive& d) { return d.bytes->available; }},
    Metric{"quarvelin_drive_used_bytes", "Bytes in use: size minus available, so root's reserve counts as used.", true,
           [](const SurveyedDrive& d) { return d.bytes->Used(); }},
    Metric{"quarvelin_drive_unreachable", "1 when the drive did not answer (a dead network or FUSE mount), else 0.",
           false, [](const SurveyedDrive& d) { return std::int64_t{d.unreachable ? 1 : 0}; }},
};

}  // namespace

std::string FormatPrometheus(const DriveSurvey& survey) {
  std::string out;
  for (const Metric& metric : kMetrics) {
    out.append("# HELP ").append(metric.name).append(" ").append(metric.help).append("\n");
    out.append("# TYPE ").append(metric.name).append(" gauge\n");
    for (const SurveyedDrive& drive : survey.rows) {
      if (metric.measuredOnly && !drive.Measurable()) continue;
      out.append(metric.name).append(Labels(drive)).append(" ").append(std::to_string(metric.value(drive)));
      out.push_back('\n');
    }
  }
  return out;
}

}  // namespace quarvelin
