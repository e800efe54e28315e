// quarvelin-drives on tmpfs drives whose mount points clash once made safe, or hold a C1 control and a
// right-to-left override (root only): every drive has a perfdata label of its own in --check, and
// neither --records nor --json prints a control, a bidirectional mark or a byte that is not UTF-8 raw.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../drives/real_mounts.h"
#include "drives_run.h"

namespace quarvelin {
namespace {

using testing::ChildRun;
using testing::Drives;

// U+009B (CSI), U+202E (right-to-left override), and two bytes that are not UTF-8.
constexpr std::string_view kRawMarks[] = {"\xc2\x9b", "\xe2\x80\xae", "\xff", "\xfe"};

class DrivesHostileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::CanMount()) GTEST_SKIP() << "mounting needs root";
    for (const std::string name : {"dup_a", "dup=a", "dup\xff", "dup\xfe",
                                   "c1\xc2\x9b"
                                   "2J\xe2\x80\xae"
                                   "rtl"}) {
      targets_.push_back(folder_.Folder("mnt/" + name));
      mounts_.emplace_back("qv-names", targets_.back(), "tmpfs", "size=1m");
      ASSERT_TRUE(mounts_.back().Mounted()) << mounts_.back().Error();
    }
  }

  ChildRun OfOurs(std::vector<std::string> arguments) const {
    arguments.insert(arguments.end(), targets_.begin(), targets_.end());
    return Drives(arguments);
  }

  testing::TempFolder folder_;
  std::vector<testing::ScopedMount> mounts_;
  std::vector<std::string> targets_;
};

TEST_F(DrivesHostileNames, EveryDriveHasAPerfDataLabelOfItsOwn) {
  const ChildRun check = OfOurs({"--check"});
  ASSERT_EQ(check.exitStatus, 0) << check.out << check.err;
  const std::string perfData = check.out.substr(check.out.find(" | "));
  const std::regex item(" '((?:[^']|'')*)'=[0-9]+B;");
  std::set<std::string> labels;
  for (auto it = std::sregex_iterator(perfData.begin(), perfData.end(), item); it != std::sregex_iterator(); ++it)
    labels.insert((*it)[1]);
  EXPECT_EQ(labels.size(), targets_.size()) << check.out;
}

TEST_F(DrivesHostileNames, RecordsAndJsonPrintNoMarkRaw) {
  for (const char* form : {"--records", "--json"}) {
    const ChildRun run = OfOurs({form});
    ASSERT_EQ(run.exitStatus, 0) << form << ": " << run.err;
    for (const std::string_view raw : kRawMarks) EXPECT_EQ(run.out.find(raw), std::string::npos) << form << run.out;
  }
  EXPECT_NE(OfOurs({"--json"}).out.find("c1\\u009b2J\\u202ertl"), std::string::npos);
}

}  // namespace
}  // namespace quarvelin
