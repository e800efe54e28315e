#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cli/monitoring_forms.h"
#include "cli/terminal_text.h"
#include "drives/full_drive_alerts.h"

namespace quarvelin {
namespace {

constexpr std::string_view kStatusNames[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

std::string_view NameOf(CheckStatus status) { return kStatusNames[static_cast<int>(status)]; }

CheckStatus StatusOfShare(int share, int warning, int critical) {
  if (share >= critical) return CheckStatus::kCritical;
  return share >= warning ? CheckStatus::kWarning : CheckStatus::kOk;
}

// The status of the drive's files (inodes), where its file system counts them.
CheckStatus FilesStatusOf(const SurveyedDrive& drive, CheckLevels levels) {
  const int share = FilesUsedPercent(drive.inodes);
  if (share < 0) return CheckStatus::kOk;
  return StatusOfShare(share, levels.filesWarning >= 0 ? levels.filesWarning : levels.warning,
                       levels.filesCritical >= 0 ? levels.filesCritical : levels.critical);
}

CheckStatus StatusOf(const SurveyedDrive& drive, CheckLevels levels) {
  if (drive.unreachable) return CheckStatus::kCritical;
  if (!drive.Measurable()) return CheckStatus::kOk;
  return std::max(StatusOfShare(drive.UsedShare(), levels.warning, levels.critical), FilesStatusOf(drive, levels));
}

// A text for the status line: one line, and no "|", where a monitoring core cuts the perfdata off.
std::string OneLine(std::string_view text) { return SafeText(text, TextUse::kMonitoring); }

// "E: /srv"; a drive after Z: by its mount point alone.
std::string DriveName(const SurveyedDrive& drive) {
  return drive.drive.empty() ? OneLine(drive.mountPoint) : drive.drive + " " + OneLine(drive.mountPoint);
}

// "E: /srv 40% used", with ", 96% of files used" where the files are what the status is about.
std::string StateText(const SurveyedDrive& drive, CheckLevels levels) {
  if (drive.unreachable) return DriveName(drive) + " unreachable";
  std::string text = DriveName(drive) + " " + std::to_string(drive.UsedShare()) + "% used";
  if (FilesStatusOf(drive, levels) != CheckStatus::kOk)
    text += ", " + std::to_string(FilesUsedPercent(drive.inodes)) + "% of files used";
  return text;
}

// FNV-1a: a short digest of a mount point that is the same in every run.
std::uint32_t Digest(std::string_view text) {
  std::uint32_t hash = 2166136261U;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
  return hash;
}

std::string HexOf(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) hex[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return hex;
}

// A perfdata label: the mount point, which stays when letters move (a new label would start a new
// series); in single quotes, a quote doubled. What cannot stand in it ("=", and what OneLine
// replaces) becomes "_" or "?", and the label gets "~" and a digest of the whole mount point, so
// that "/a=b" and "/a_b", or names differing only in bytes that are not UTF-8, stay apart.
std::string PerfLabel(const SurveyedDrive& drive) {
  const std::string shown = OneLine(drive.mountPoint);
  std::string label;
  for (const char c : shown) {
    if (c == '\'')
      label += "''";
    else
      label += c == '=' ? '_' : c;
  }
  if (shown != drive.mountPoint || shown.find('=') != std::string::npos) label += "~" + HexOf(Digest(drive.mountPoint));
  return label;
}

// The drives' labels, each once: a label met again (two mounts at one path, or a mount point that
// reads as another's replaced form) gets "~2", "~3", ... in the order of the drives.
std::vector<std::string> PerfLabels(const DriveSurvey& survey) {
  std::vector<std::string> labels;
  std::unordered_set<std::string> taken;
  for (const SurveyedDrive& drive : survey.rows) {
    std::string label = drive.Measurable() ? PerfLabel(drive) : std::string();
    for (int n = 2; !label.empty() && !taken.insert(label).second; ++n)
      label = PerfLabel(drive) + "~" + std::to_string(n);
    labels.push_back(std::move(label));
  }
  return labels;
}

// The byte count at which a level of the total is reached.
std::int64_t LevelBytes(std::int64_t total, int level) {
  // total / 100 x level + the rest's share, so that no product leaves the 64-bit range.
  return total / 100 * level + total % 100 * level / 100;
}

std::string PerfData(const DriveSurvey& survey, std::span<const CheckLevels> levels) {
  std::string data;
  const std::vector<std::string> labels = PerfLabels(survey);
  for (std::size_t i = 0; i < survey.rows.size(); ++i) {
    const SurveyedDrive& drive = survey.rows[i];
    if (!drive.Measurable()) continue;
    const std::int64_t total = drive.bytes->total;
    data += data.empty() ? " | " : " ";
    data += "'" + labels[i] + "'=" + std::to_string(drive.bytes->Used()) + "B;" +
            std::to_string(LevelBytes(total, levels[i].warning)) + ";" +
            std::to_string(LevelBytes(total, levels[i].critical)) + ";0;" + std::to_string(total);
  }
  return data;
}

}  // namespace

CheckReport CheckDrives(const DriveSurvey& survey, int warningLevel, int criticalLevel,
                        const std::vector<PathProblem>& pathProblems) {
  const std::vector<CheckLevels> levels(survey.rows.size(), CheckLevels{warningLevel, criticalLevel});
  return CheckDrives(survey, levels, pathProblems);
}

CheckReport CheckDrives(const DriveSurvey& survey, std::span<const CheckLevels> levels,
                        const std::vector<PathProblem>& pathProblems) {
  CheckReport report;
  report.status = pathProblems.empty() ? CheckStatus::kOk : CheckStatus::kCritical;
  for (std::size_t i = 0; i < survey.rows.size(); ++i)
    report.status = std::max(report.status, StatusOf(survey.rows[i], levels[i]));
  std::string summary;
  for (const PathProblem& problem : pathProblems) {
    if (!summary.empty()) summary += ", ";
    summary += OneLine(problem.path) + " is not accessible: " + OneLine(problem.reason);
  }
  if (!pathProblems.empty()) {
    for (std::size_t i = 0; i < survey.rows.size(); ++i)
      if (StatusOf(survey.rows[i], levels[i]) == CheckStatus::kCritical)
        summary += ", " + StateText(survey.rows[i], levels[i]);
  } else if (survey.rows.empty()) {
    report.status = CheckStatus::kUnknown;
    summary = "no drives to check";
  } else if (report.status == CheckStatus::kOk) {
    const auto fullest = std::max_element(survey.rows.begin(), survey.rows.end(),
                                          [](const auto& a, const auto& b) { return a.UsedShare() < b.UsedShare(); });
    summary = std::to_string(survey.rows.size()) + (survey.rows.size() == 1 ? " drive" : " drives") + ", fullest " +
              StateText(*fullest, levels[static_cast<std::size_t>(fullest - survey.rows.begin())]);
  } else {
    for (std::size_t i = 0; i < survey.rows.size(); ++i) {
      if (StatusOf(survey.rows[i], levels[i]) != report.status) continue;
      if (!summary.empty()) summary += ", ";
      summary += StateText(survey.rows[i], levels[i]);
    }
  }
  report.text = "DRIVES " + std::string(NameOf(report.status)) + " - " + summary + PerfData(survey, levels) + "\n";
  return report;
}

CheckReport UnknownCheck(std::string_view reason) {
  return CheckReport{CheckStatus::kUnknown, "DRIVES UNKNOWN - " + OneLine(reason) + "\n"};
}

}  // namespace quarvelin
