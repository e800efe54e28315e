#include "cli/monitoring_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "prometheus_text_parser.h"
#include "scripted_drive_system.h"

namespace quarvelin {
namespace {

using testing::ScriptedDrive;
using testing::ScriptedDriveSystem;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

ScriptedDrive At(ScriptedDrive drive, std::string rootFolder) {
  drive.rootFolder = std::move(rootFolder);
  return drive;
}

// Drives used to 50 %, 75 % and 96 %, one that cannot be measured and one that is unreachable.
DriveSurvey Survey(std::vector<char> letters) {
  const std::vector<ScriptedDrive> all{
      At({'C', kDriveFixed, kEntryFound, 100 * kMiB, 50 * kMiB, "", "ext4"}, "/"),
      At({'D', kDriveRamDisk, kEntryFound, 100 * kMiB, 25 * kMiB, "", "tmpfs"}, "/it's=here"),
      At({'E', kDriveFixed, kEntryFound, 100 * kMiB, 4 * kMiB, "", "xfs"}, "/srv"),
      At({'G', kDriveFixed, kEntryFound, std::nullopt, std::nullopt, "", "ext4"}, "/gone"),
      At({'Z', kDriveRemote, kDeviceGone, 0, 0, "", "nfs4"}, "/mnt/share"),
  };
  ScriptedDriveSystem machine;
  for (const auto& drive : all)
    if (std::find(letters.begin(), letters.end(), drive.letter) != letters.end()) machine.Add(drive);
  return SurveyDrives(machine, false);
}

TEST(CheckDrives, StatusesFollowTheLevelsAndUnreachableIsCritical) {
  const struct {
    std::vector<char> letters;
    int warning;
    int critical;
    CheckStatus status;
    std::string summary;
  } cases[] = {
      {{'C', 'G'}, 90, 95, CheckStatus::kOk, "DRIVES OK - 2 drives, fullest C: / 50% used"},
      {{'C', 'D'}, 75, 80, CheckStatus::kWarning, "DRIVES WARNING - D: /it's=here 75% used"},
      {{'C', 'D'}, 76, 80, CheckStatus::kOk, "DRIVES OK - 2 drives, fullest D: /it's=here 75% used"},
      {{'C', 'D', 'E'}, 50, 96, CheckStatus::kCritical, "DRIVES CRITICAL - E: /srv 96% used"},
      {{'C', 'D', 'E'},
       50,
       97,
       CheckStatus::kWarning,
       "DRIVES WARNING - C: / 50% used, D: /it's=here 75% used, E: /srv 96% used"},
      {{'C', 'Z'}, 90, 95, CheckStatus::kCritical, "DRIVES CRITICAL - Z: /mnt/share unreachable"},
      {{}, 90, 95, CheckStatus::kUnknown, "DRIVES UNKNOWN - no drives to check"},
  };
  for (const auto& c : cases) {
    const CheckReport report = CheckDrives(Survey(c.letters), c.warning, c.critical);
    EXPECT_EQ(report.status, c.status) << c.summary;
    EXPECT_TRUE(report.text.starts_with(c.summary + (c.letters.empty() ? "\n" : " | "))) << report.text;
    EXPECT_TRUE(report.text.ends_with("\n"));
    EXPECT_EQ(std::count(report.text.begin(), report.text.end(), '\n'), 1) << report.text;
  }
}

// Files (inodes) count as space does: at the space's levels unless -W and -K give free shares.
TEST(CheckDrives, FilesRunningOutWarnAndGoCriticalAsSpaceDoes) {
  const struct {
    std::int64_t filesFree;  // of 1000
    int filesWarning;        // used %, -1: as for the space
    int filesCritical;
    CheckStatus status;
    std::string summary;
  } cases[] = {
      {500, -1, -1, CheckStatus::kOk, "DRIVES OK - 1 drive, fullest C: / 50% used"},
      {80, -1, -1, CheckStatus::kWarning, "DRIVES WARNING - C: / 50% used, 92% of files used"},
      {40, -1, -1, CheckStatus::kCritical, "DRIVES CRITICAL - C: / 50% used, 96% of files used"},
      {80, 95, 99, CheckStatus::kOk, "DRIVES OK - 1 drive, fullest C: / 50% used"},  // -W 5 -K 1
      {40, 95, 99, CheckStatus::kWarning, "DRIVES WARNING - C: / 50% used, 96% of files used"},
  };
  for (const auto& c : cases) {
    DriveSurvey survey = Survey({'C'});
    survey.rows[0].inodes = DriveInodes{1000, c.filesFree};
    const std::vector<CheckLevels> levels{{90, 95, c.filesWarning, c.filesCritical}};
    const CheckReport report = CheckDrives(survey, levels, {});
    EXPECT_EQ(report.status, c.status) << c.summary;
    EXPECT_TRUE(report.text.starts_with(c.summary + " | ")) << report.text;
  }
}

TEST(CheckDrives, PerformanceDataGivesUsedBytesLevelsAndTotal) {
  const CheckReport report = CheckDrives(Survey({'C', 'D', 'G', 'Z'}), 80, 90);
  const std::string data = report.text.substr(report.text.find(" | ") + 3);
  // Labels are mount points, not letters; quotes in a label are doubled, "=" cannot stand in one;
  // values are in bytes; unmeasured drives have no figures.
  EXPECT_EQ(data,
            "'/'=52428800B;83886080;94371840;0;104857600 "
            "'/it''s_here~f063db3e'=78643200B;83886080;94371840;0;104857600\n");
}

TEST(CheckDrives, HostileMountPointsCannotMoveThePerfDataOrTheTerminal) {
  ScriptedDriveSystem machine{
      At({'C', kDriveFixed, kEntryFound, 100 * kMiB, 3 * kMiB, "", "ext4"}, "/x/pipe|x"),
      At({'D', kDriveFixed, kEntryFound, 100 * kMiB, 3 * kMiB, "", "ext4"},
         "/c1\xc2\x9b"
         "2J\x9b\xe2\x80\xae"
         "x\n"),
  };
  const CheckReport report = CheckDrives(SurveyDrives(machine, false), 80, 90);
  EXPECT_EQ(report.text,
            "DRIVES CRITICAL - C: /x/pipe?x 97% used, D: /c1?2J??x? 97% used | "
            "'/x/pipe?x~d9c3a197'=101711872B;83886080;94371840;0;104857600 "
            "'/c1?2J??x?~a2c4bb88'=101711872B;83886080;94371840;0;104857600\n");
}

// Labels of the names that clash once "=" or a byte that cannot stand in a label is replaced. The
// digest after "~" keeps each drive's label the same from run to run.
TEST(CheckDrives, EveryDriveHasALabelOfItsOwn) {
  ScriptedDriveSystem machine{
      At({'C', kDriveFixed, kEntryFound, 100 * kMiB, 50 * kMiB, "", "ext4"}, "/mnt/dup_a"),
      At({'D', kDriveFixed, kEntryFound, 100 * kMiB, 50 * kMiB, "", "ext4"}, "/mnt/dup=a"),
      At({'E', kDriveFixed, kEntryFound, 100 * kMiB, 50 * kMiB, "", "ext4"}, "/mnt/dup\xff"),
      At({'F', kDriveFixed, kEntryFound, 100 * kMiB, 50 * kMiB, "", "ext4"}, "/mnt/dup\xfe"),
      At({'G', kDriveFixed, kEntryFound, 100 * kMiB, 50 * kMiB, "", "ext4"}, "/mnt/dup_a~2d195183"),
      At({'H', kDriveFixed, kEntryFound, 100 * kMiB, 50 * kMiB, "", "ext4"}, "/mnt/dup_a"),
  };
  const std::string text = CheckDrives(SurveyDrives(machine, false), 80, 90).text;
  std::vector<std::string> labels;
  for (std::size_t at = text.find(" '"); at != std::string::npos; at = text.find(" '", at + 1))
    labels.push_back(text.substr(at + 1, text.find("'=", at) - at));
  EXPECT_EQ(labels, (std::vector<std::string>{"'/mnt/dup_a'", "'/mnt/dup_a~2d195183'", "'/mnt/dup?~94d05796'",
                                              "'/mnt/dup?~95d05929'", "'/mnt/dup_a~2d195183~2'", "'/mnt/dup_a~2'"}))
      << text;
}

TEST(CheckDrives, UnknownNamesTheReasonOnOneLine) {
  const CheckReport report = UnknownCheck("unknown option '--x\ny'");
  EXPECT_EQ(report.status, CheckStatus::kUnknown);
  EXPECT_EQ(report.text, "DRIVES UNKNOWN - unknown option '--x?y'\n");
}

TEST(Prometheus, StrictlyValidWithExactBytesAndEscapedLabels) {
  ScriptedDriveSystem machine{
      At({'C', kDriveFixed, kEntryFound, 1000 * kMiB + 512, 300 * kMiB + 7, "", "ext4"}, "/"),
      At({'D', kDriveRamDisk, kEntryFound, 4096, 4096, "", "tmpfs"}, "/mnt/a\"b\\c\nd\xff"),
      At({'G', kDriveFixed, kEntryFound, std::nullopt, std::nullopt, "", "ext4"}, "/gone"),
      At({'Z', kDriveRemote, kDeviceGone, 0, 0, "", "nfs4"}, "/mnt/share"),
  };
  const auto writtenAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(1734480000042));
  DriveSurvey survey = SurveyDrives(machine, false);
  survey.rows[0].inodes = DriveInodes{1000, 250};
  survey.rows[0].readOnly = true;
  const std::string text = FormatPrometheus(survey, writtenAt);
  const auto parse = testing::ParsePrometheusText(text);
  ASSERT_EQ(parse.error, "") << text;
  for (const char* name : {"quarvelin_drive_info", "quarvelin_drive_size_bytes", "quarvelin_drive_free_bytes",
                           "quarvelin_drive_avail_bytes", "quarvelin_drive_used_bytes", "quarvelin_drive_files",
                           "quarvelin_drive_files_free", "quarvelin_drive_readonly", "quarvelin_drive_unreachable",
                           "quarvelin_drives_last_run_timestamp_seconds"})
    EXPECT_EQ(parse.types.at(name), "gauge") << name;

  std::map<std::string, double> values;  // name and mount point -> value
  const std::string hostile = "/mnt/a\"b\\c\nd\xef\xbf\xbd";
  for (const auto& sample : parse.samples) {
    if (sample.name == "quarvelin_drives_last_run_timestamp_seconds") {
      EXPECT_TRUE(sample.labels.empty());
      EXPECT_EQ(sample.valueText, "1734480000.042");
      continue;
    }
    // Series are named by what stays when letters move: the letter is only on the info series.
    const bool info = sample.name == "quarvelin_drive_info";
    EXPECT_EQ(sample.labels.size(), info ? 6u : 3u) << sample.name;
    EXPECT_EQ(sample.labels.count("drive"), info ? 1u : 0u) << sample.name;
    values[sample.name + " " + sample.labels.at("mountpoint")] = sample.value;
    if (sample.labels.at("mountpoint") == hostile) {
      EXPECT_EQ(sample.labels.at("fstype"), "tmpfs");
      if (info) {
        EXPECT_EQ(sample.labels.at("kind"), "RAM Disk");
        EXPECT_EQ(sample.labels.at("drive"), "D:");
      }
    }
  }
  EXPECT_EQ(values.at("quarvelin_drive_info /"), 1);
  EXPECT_EQ(values.at("quarvelin_drive_size_bytes /"), 1000 * kMiB + 512);
  EXPECT_EQ(values.at("quarvelin_drive_avail_bytes /"), 300 * kMiB + 7);
  EXPECT_EQ(values.at("quarvelin_drive_used_bytes /"), 700 * kMiB + 505);
  EXPECT_EQ(values.at("quarvelin_drive_files /"), 1000);
  EXPECT_EQ(values.at("quarvelin_drive_files_free /"), 250);
  EXPECT_EQ(values.at("quarvelin_drive_readonly /"), 1);
  EXPECT_EQ(values.at("quarvelin_drive_readonly " + hostile), 0);
  EXPECT_EQ(values.count("quarvelin_drive_files " + hostile), 0u);  // no inode count known
  EXPECT_EQ(values.at("quarvelin_drive_unreachable /"), 0);
  EXPECT_EQ(values.at("quarvelin_drive_unreachable /mnt/share"), 1);
  EXPECT_EQ(values.at("quarvelin_drive_unreachable /gone"), 0);
  // Drives without figures have only the info and unreachable gauges.
  EXPECT_EQ(values.count("quarvelin_drive_size_bytes /mnt/share"), 0u);
  EXPECT_EQ(values.count("quarvelin_drive_size_bytes /gone"), 0u);
  EXPECT_EQ(values.count("quarvelin_drive_readonly /gone"), 0u);

  // The parser itself rejects what the format forbids.
  for (const char* bad : {"x 1\n", "# TYPE x gauge\nx{a=\"\\t\"} 1\n", "# TYPE x gauge\nx{a=\"1\"} 1\nx{a=\"1\"} 2\n",
                          "# TYPE x gauge\nx 1", "# TYPE x gauge\nx{a=\"\xff\"} 1\n", "# TYPE x gauge\nx one\n"})
    EXPECT_NE(testing::ParsePrometheusText(bad).error, "") << bad;
}

}  // namespace
}  // namespace quarvelin
