// Mounts beyond the letters (root only: thirty real tmpfs mounts, the last one full): every form
// of quarvelin-drives lists and measures them after Z:, --check sees the full one as check_disk
// does, and a PATH on one is found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../drives/real_mounts.h"
#include "base/unique_fd.h"
#include "child_program.h"
#include "drives_run.h"
#include "prometheus_text_parser.h"

namespace quarvelin {
namespace {

using testing::ChildEnvironment;
using testing::ChildRun;
using testing::Drives;
using testing::Lines;
using testing::RunChild;

constexpr int kMounts = 30;
constexpr const char* kCheckDisk = "/usr/lib/nagios/plugins/check_disk";

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Writes zeros into a new file until the file system is full.
void FillUp(const std::string& path) {
  const UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd);
  const std::vector<char> zeros(64 * 1024, '\0');
  while (write(fd.get(), zeros.data(), zeros.size()) > 0) {
  }
}

class DrivesAfterZ : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::CanMount()) GTEST_SKIP() << "mounting needs root";
    for (int n = 1; n <= kMounts; ++n) {
      const std::string target = folder_.Folder("m" + std::to_string(n));
      mounts_.emplace_back("qv-z" + std::to_string(n), target, "tmpfs", "size=1m");
      ASSERT_TRUE(mounts_.back().Mounted()) << target << ": " << mounts_.back().Error();
    }
    FillUp(Last() + "/fill");
  }
  const std::string& Last() const { return mounts_.back().Target(); }

  testing::TempFolder folder_;
  std::vector<testing::ScopedMount> mounts_;
};

TEST_F(DrivesAfterZ, TheLastOfThirtyMountsIsInEveryFormAndItsFullnessIsCritical) {
  // The check names it, as check_disk does, and its perfdata label is its mount point.
  ChildRun run = Drives({"--check"});
  EXPECT_EQ(run.exitStatus, 2) << run.out;
  // (Other mounts of the machine may be named too: only this one is the test's.)
  const std::string status = run.out.substr(0, run.out.find(" | "));
  EXPECT_TRUE(status.starts_with("DRIVES CRITICAL - ")) << run.out;
  EXPECT_NE(status.find(" " + Last() + " 100% used"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" '" + Last() + "'=1048576B;"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("not checked"), std::string::npos) << run.out;
  const ChildRun checkDisk = RunChild({kCheckDisk, "-w", "10%", "-c", "5%", "-p", Last()}, ChildEnvironment());
  if (checkDisk.started && checkDisk.exitStatus != 127) {
    EXPECT_EQ(checkDisk.exitStatus, run.exitStatus) << checkDisk.out;
  }

  // The table: "-" for its letter, its figures as any drive's.
  run = Drives({});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto lines = Lines(run.out);
  const auto row = std::find_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(Last() + " ") != std::string::npos; });
  ASSERT_NE(row, lines.end()) << run.out;
  EXPECT_TRUE(row->starts_with("- ")) << *row;
  EXPECT_TRUE(row->ends_with(" 100%")) << *row;
  EXPECT_EQ(lines.back().substr(0, 5), "TOTAL");

  // JSON: no letter is null; the drives after Z: come after Z:.
  run = Drives({"--json"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto drives = nlohmann::json::parse(run.out).at("drives");
  std::size_t withoutLetter = 0;
  bool afterZ = false;
  for (const auto& drive : drives) {
    if (drive.at("drive").is_null()) {
      ++withoutLetter;
      afterZ = true;
    } else {
      EXPECT_FALSE(afterZ) << "a lettered drive after one without a letter: " << drive;
    }
  }
  ASSERT_GT(withoutLetter, 0u);
  const auto last =
      std::find_if(drives.begin(), drives.end(), [&](const auto& d) { return d["mountPoint"] == Last(); });
  ASSERT_NE(last, drives.end());
  EXPECT_TRUE(last->at("drive").is_null());
  EXPECT_EQ(last->at("usedPercent"), 100);
  EXPECT_EQ(last->at("totalBytes"), 1048576);

  // Records keep to letters, and say how many drives they leave out.
  run = Drives({"--records"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out.find(Last()), std::string::npos);
  // (As many as --json gave none, unless a mount of another program came or went meanwhile.)
  EXPECT_TRUE(run.err.starts_with("quarvelin-drives: ")) << run.err;
  EXPECT_TRUE(run.err.ends_with(" mounts after Z: got no drive letter and are not listed\n")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

  // Prometheus: its series by mount point; the info series has no letter for it.
  run = Drives({"--prometheus"});
  const auto parse = testing::ParsePrometheusText(run.out);
  ASSERT_EQ(parse.error, "") << run.out;
  std::map<std::string, std::string> series;
  for (const auto& sample : parse.samples)
    if (sample.labels.contains("mountpoint") && sample.labels.at("mountpoint") == Last())
      series[sample.name] = sample.name == "quarvelin_drive_info" ? sample.labels.at("drive") : sample.valueText;
  EXPECT_EQ(series["quarvelin_drive_info"], "");
  EXPECT_EQ(series["quarvelin_drive_used_bytes"], "1048576");
  EXPECT_EQ(series["quarvelin_drive_unreachable"], "0");
}

TEST_F(DrivesAfterZ, APathOnAMountAfterZIsFound) {
  ChildRun run = Drives({"--output=drive,target,pcent", Last() + "/fill"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  ASSERT_EQ(Lines(run.out).size(), 2u) << run.out;
  EXPECT_EQ(Words(Lines(run.out)[1]), (std::vector<std::string>{"-", Last(), "100%"}));
  run = Drives({"--check", Last()});
  EXPECT_EQ(run.exitStatus, 2) << run.out;
  EXPECT_EQ(run.out,
            "DRIVES CRITICAL - " + Last() + " 100% used | '" + Last() + "'=1048576B;943718;996147;0;1048576\n");
}

}  // namespace
}  // namespace quarvelin
