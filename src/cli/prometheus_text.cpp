/*
 * Writes a drive survey as Prometheus text. A table of metrics drives it: each metric gets its
 * heading, then a sample line per drive that has the figure, so a metric's samples stay together
 * as the format requires. IsShown has to pass a drive before the metric's value function runs,
 * since those functions read optional figures without a check. Label texts come from the machine,
 * so they go through LabelValue.
 */
#include <array>
#include <chrono>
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
    // A length of 0 means no valid sequence starts here. Just one byte is dropped, so the text
    // after it is kept: a, 0xFF, b gives a, the replacement, b.
    if (length == 0) {
      value += kReplacement;
      text.remove_prefix(1);
      continue;
    }
    // The first byte is enough: the escaped characters are single ASCII bytes, and the bytes of a
    // longer UTF-8 sequence are all 0x80 or above.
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

// The node exporter's label names where they mean the same; a drive is named by what stays when
// another mount comes or goes, never by its letter (which moves, and would start a new series).
std::string Labels(const SurveyedDrive& drive) {
  return "{device=" + LabelValue(drive.source) + ",fstype=" + LabelValue(drive.fileSystem) +
         ",mountpoint=" + LabelValue(drive.mountPoint) + "}";
}

// The letter and the rest that may change, on an info series of their own.
std::string InfoLabels(const SurveyedDrive& drive) {
  std::string labels = Labels(drive);
  // Takes off the closing brace so that more labels can follow; Labels must keep ending with it.
  labels.pop_back();
  return labels + ",drive=" + LabelValue(drive.drive) + ",kind=" + LabelValue(KindName(drive.kind)) +
         ",label=" + LabelValue(drive.label) + "}";
}

enum class Shown { kAlways, kMeasured, kWithInodes };

// value may be called only once IsShown has accepted the drive for shown. It is a plain function
// pointer, so its lambdas cannot capture.
struct Metric {
  std::string_view name;
  std::string_view help;
  Shown shown;
  std::int64_t (*value)(const SurveyedDrive&);
};

// The order here is the order of output, and the info metric has to stay first: FormatPrometheus
// knows it by its place.
const std::array kMetrics{
    Metric{"quarvelin_drive_info", "The drive's letter (which moves when mounts come or go), kind and label; always 1.",
           Shown::kAlways, [](const SurveyedDrive&) { return std::int64_t{1}; }},
    Metric{"quarvelin_drive_size_bytes", "Size of the drive's file system in bytes.", Shown::kMeasured,
           [](const SurveyedDrive& d) { return d.bytes->total; }},
    Metric{"quarvelin_drive_free_bytes", "Free bytes of the drive, with the blocks kept for root.", Shown::kMeasured,
           [](const SurveyedDrive& d) { return d.bytes->free; }},
    Metric{"quarvelin_drive_avail_bytes", "Bytes of the drive available to the user who ran the survey.",
           Shown::kMeasured, [](const SurveyedDrive& d) { return d.bytes->available; }},
    Metric{"quarvelin_drive_used_bytes", "Bytes in use: size minus available, so root's reserve counts as used.",
           Shown::kMeasured, [](const SurveyedDrive& d) { return d.bytes->Used(); }},
    Metric{"quarvelin_drive_files", "Inodes of the drive's file system.", Shown::kWithInodes,
           [](const SurveyedDrive& d) { return d.inodes->total; }},
    Metric{"quarvelin_drive_files_free", "Free inodes of the drive's file system.", Shown::kWithInodes,
           [](const SurveyedDrive& d) { return d.inodes->free; }},
    Metric{"quarvelin_drive_readonly", "1 when the drive is mounted read-only, else 0.", Shown::kMeasured,
           [](const SurveyedDrive& d) { return std::int64_t{d.readOnly ? 1 : 0}; }},
    Metric{"quarvelin_drive_unreachable", "1 when the drive did not answer (a dead network or FUSE mount), else 0.",
           Shown::kAlways, [](const SurveyedDrive& d) { return std::int64_t{d.unreachable ? 1 : 0}; }},
};

// A drive without the figure gets no sample at all, rather than a 0 that would read as a measured
// value.
bool IsShown(const SurveyedDrive& drive, Shown shown) {
  switch (shown) {
    case Shown::kMeasured:
      return drive.Measurable();
    case Shown::kWithInodes:
      return drive.Measurable() && drive.inodes.has_value();
    case Shown::kAlways:
      break;
  }
  return true;
}

// name and help are written as they are, so a help text must hold no line feed or backslash, which
// the format wants escaped.
void AppendHeading(std::string& out, std::string_view name, std::string_view help) {
  out.append("# HELP ").append(name).append(" ").append(help).append("\n");
  out.append("# TYPE ").append(name).append(" gauge\n");
}

// Seconds since 1970 with milliseconds: "1734480000.123".
std::string SecondsText(std::chrono::system_clock::time_point time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // Adding 1000 and cutting the first digit keeps leading zeros: 5 ms gives 1005, then "005".
  std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
  return std::to_string(ms / 1000) + "." + fraction;
}

}  // namespace

std::string FormatPrometheus(const DriveSurvey& survey, std::chrono::system_clock::time_point writtenAt) {
  std::string out;
  for (const Metric& metric : kMetrics) {
    AppendHeading(out, metric.name, metric.help);
    const bool info = metric.name == kMetrics.front().name;
    for (const SurveyedDrive& drive : survey.rows) {
      if (!IsShown(drive, metric.shown)) continue;
      out.append(metric.name).append(info ? InfoLabels(drive) : Labels(drive)).append(" ");
      out.append(std::to_string(metric.value(drive))).push_back('\n');
    }
  }
  // Belongs to the survey and not to a drive, so it stands outside the table, has no labels and is
  // written for an empty survey too.
  AppendHeading(out, "quarvelin_drives_last_run_timestamp_seconds",
                "When this survey was written, in seconds since 1970, so that a stale file is seen.");
  out.append("quarvelin_drives_last_run_timestamp_seconds ").append(SecondsText(writtenAt)).push_back('\n');
  return out;
}

}  // namespace quarvelin
