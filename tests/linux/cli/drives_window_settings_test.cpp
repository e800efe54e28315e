// quarvelin-drives reading the window's settings file on tmpfs mounts made by the test (root only):
// hidden drives left out unless --all or a PATH names them, --check with each drive's own level, and
// the command line's levels for every drive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../drives/real_mounts.h"
#include "base/unique_fd.h"
#include "child_program.h"
#include "drives_run.h"

namespace quarvelin {
namespace {

using testing::ChildEnvironment;
using testing::ChildRun;
using testing::Lines;
using testing::RunChild;

constexpr std::int64_t kKiB = 1024;

void Grow(const std::string& path, std::int64_t bytes) {
  const UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  const std::vector<char> zeros(static_cast<std::size_t>(bytes), '\0');
  ASSERT_EQ(write(fd.get(), zeros.data(), zeros.size()), static_cast<ssize_t>(zeros.size()));
}

// The warning and critical byte counts of a drive's performance data.
struct Thresholds {
  std::int64_t warning = 0;
  std::int64_t critical = 0;
  std::int64_t total = 0;
};

std::map<std::string, Thresholds> PerfThresholds(const std::string& line) {
  std::map<std::string, Thresholds> found;
  const std::regex item("'([^']*)'=[0-9]+B;([0-9]+);([0-9]+);0;([0-9]+)");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), item); it != std::sregex_iterator(); ++it)
    found[(*it)[1]] = {std::stoll((*it)[2]), std::stoll((*it)[3]), std::stoll((*it)[4])};
  return found;
}

std::int64_t LevelOf(std::int64_t total, int level) { return total / 100 * level + total % 100 * level / 100; }

// The terminal view installed in a folder of its own (with its probe helper), the window's settings
// file beside it, and three 1 MiB tmpfs drives: boot 96 % used with its own level 97, full 92 % used
// at the common level 90, backup 92 % used with its own level 80; and a hidden one.
class DrivesWithWindowSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::CanMount()) GTEST_SKIP() << "mounting needs root";
    const std::string bin = folder_.Folder("bin");
    program_ = bin + "/quarvelin-drives";
    for (const auto& [from, to] : {std::pair<std::string, std::string>{QUARVELIN_DRIVES_PROGRAM, program_},
                                   {QUARVELIN_PROBE_HELPER, bin + "/quarvelin-probe"}}) {
      std::filesystem::copy_file(from, to);
      std::filesystem::permissions(to, std::filesystem::perms::owner_all);
    }
    boot_ = Tmpfs("boot", 980 * kKiB);
    full_ = Tmpfs("full", 940 * kKiB);
    backup_ = Tmpfs("backup", 940 * kKiB);
    hidden_ = Tmpfs("hidden", 0);
    std::ofstream(bin + "/quarvelin.ini")
        << "[Options]\r\nWarning Level=90\r\n[Drive " << boot_ << "]\r\nWarning Level=97\r\n[Drive " << backup_
        << "]\r\nWarning Level=80\r\n[Drive " << hidden_ << "]\r\nHidden=1\r\n";
  }

  std::string Tmpfs(const std::string& name, std::int64_t used) {
    const std::string target = folder_.Folder("mnt/" + name);
    mounts_.emplace_back("qv-settings", target, "tmpfs", "size=1m");
    EXPECT_TRUE(mounts_.back().Mounted()) << target << ": " << mounts_.back().Error();
    if (used > 0) Grow(target + "/fill", used);
    return target;
  }

  ChildRun Drives(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program_);
    return RunChild(arguments, ChildEnvironment());
  }

  // The drives the status line names, before its performance data.
  std::vector<std::string> Named(const std::string& line) const {
    const std::string summary = line.substr(0, line.find(" | "));
    std::vector<std::string> named;
    for (const std::string& target : {boot_, full_, backup_})
      if (summary.find(target + " ") != std::string::npos) named.push_back(target);
    return named;
  }

  std::vector<std::string> Targets(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--output=target");
    std::vector<std::string> ours;
    for (const std::string& line : Lines(Drives(arguments).out))
      if (line.starts_with(folder_.Path().string())) ours.push_back(line);
    return ours;
  }

  testing::TempFolder folder_;
  std::vector<testing::ScopedMount> mounts_;
  std::string program_, boot_, full_, backup_, hidden_;
};

TEST_F(DrivesWithWindowSettings, HiddenDrivesAreLeftOutUnlessAllOrAPathAsksForThem) {
  EXPECT_EQ(Targets({"-t", "tmpfs"}), (std::vector<std::string>{boot_, full_, backup_}));
  EXPECT_EQ(Targets({"-t", "tmpfs", "--all"}), (std::vector<std::string>{boot_, full_, backup_, hidden_}));
  EXPECT_EQ(Targets({hidden_, boot_}), (std::vector<std::string>{boot_, hidden_}));
  const ChildRun json = Drives({"--json", "-t", "tmpfs"});
  EXPECT_EQ(json.out.find(hidden_), std::string::npos) << json.out;
  // The build tree's own program does not read this file.
  const ChildRun other = RunChild({testing::kProgram, "--output=target", "-t", "tmpfs"}, ChildEnvironment());
  EXPECT_NE(other.out.find(hidden_), std::string::npos) << other.out;
}

TEST_F(DrivesWithWindowSettings, CheckUsesEachDrivesOwnLevelUnlessTheCommandLineGivesOne) {
  const ChildRun own = Drives({"--check", boot_, full_, backup_});
  EXPECT_EQ(own.exitStatus, 2) << own.out << own.err;
  EXPECT_TRUE(own.out.starts_with("DRIVES CRITICAL - ")) << own.out;
  EXPECT_EQ(Named(own.out), (std::vector<std::string>{backup_}));  // 92 % at 80: critical from 90
  const auto drives = PerfThresholds(own.out);
  ASSERT_EQ(drives.size(), 3u) << own.out;
  const std::pair<std::string, std::pair<int, int>> levels[] = {
      {boot_, {97, 99}}, {full_, {90, 95}}, {backup_, {80, 90}}};
  for (const auto& [target, level] : levels) {
    const Thresholds& found = drives.at(target);
    EXPECT_EQ(found.warning, LevelOf(found.total, level.first)) << target;
    EXPECT_EQ(found.critical, LevelOf(found.total, level.second)) << target;
  }

  const ChildRun given = Drives({"--check", "-w", "95", "-c", "99", boot_, full_, backup_});
  EXPECT_EQ(given.exitStatus, 1) << given.out;
  EXPECT_EQ(Named(given.out), (std::vector<std::string>{boot_}));  // 96 % is above 95 now
  for (const auto& [target, found] : PerfThresholds(given.out)) {
    EXPECT_EQ(found.warning, LevelOf(found.total, 95)) << target;
    EXPECT_EQ(found.critical, LevelOf(found.total, 99)) << target;
  }
}

}  // namespace
}  // namespace quarvelin
