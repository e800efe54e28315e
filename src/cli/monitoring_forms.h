#pragma once

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "cli/drive_survey.h"
#include "settings/drive_preferences.h"

// The forms monitoring systems read: a plugin's status line and Prometheus' text format.
namespace quarvelin {

// The monitoring plugin statuses, which are also the exit statuses of --check.
enum class CheckStatus : int { kOk = 0, kWarning = 1, kCritical = 2, kUnknown = 3 };

struct CheckReport {
  CheckStatus status = CheckStatus::kUnknown;
  std::string text;  // "DRIVES OK - ... | 'C: /'=used;warn;crit;0;total ...", with a line end
};

// A PATH to check that cannot be looked up, and why ("No such file or directory").
struct PathProblem {
  std::string path;
  std::string reason;
};

// Used shares (in percent, as the table rounds them) at or above warningLevel warn, at or above
// criticalLevel are critical; an unreachable drive is critical, and so is a PATH that cannot be
// looked up ("/srvv is not accessible: No such file or directory", as check_disk says). The status
// line names the drives of the worst status; the performance data gives every measured drive's
// used bytes, labelled by mount point.
CheckReport CheckDrives(const DriveSurvey& survey, int warningLevel, int criticalLevel,
                        const std::vector<PathProblem>& pathProblems = {});
// The same with levels of each drive's own, levels[i] for survey.rows[i].
CheckReport CheckDrives(const DriveSurvey& survey, std::span<const CheckLevels> levels,
                        const std::vector<PathProblem>& pathProblems = {});

// The UNKNOWN line for a check that could not be made.
CheckReport UnknownCheck(std::string_view reason);

// Prometheus' text exposition format: per drive the size, free, available and used bytes, inodes
// and free inodes, read-only and unreachable gauges, labelled as the node exporter labels them
// (device, fstype, mountpoint); the letter, kind and label on quarvelin_drive_info; and when the
// survey was written (quarvelin_drives_last_run_timestamp_seconds).
std::string FormatPrometheus(const DriveSurvey& survey, std::chrono::system_clock::time_point writtenAt);

}  // namespace quarvelin
