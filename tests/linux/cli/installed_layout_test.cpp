// The programs as `cmake --install` lays them out in a prefix of their own: nothing of ours on the
// PATH but the two programs, the probe helper in its private folder under libexec, the desktop's
// files beside them, and quarvelin-drives finding its helper there from its own folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../drives/real_mounts.h"
#include "child_program.h"
#include "drives/drive_record.h"

namespace quarvelin {
namespace {

namespace fs = std::filesystem;
using testing::ChildEnvironment;
using testing::ChildRun;
using testing::RunChild;

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The total KB of C: ("/") in quarvelin-drives' records; -1 when C: is not listed.
long long RootTotalKb(const std::string& records) {
  std::istringstream lines(records);
  for (std::string line; std::getline(lines, line);) {
    const DriveRecordFields fields = SplitDriveRecord(line);
    if (fields.drive == "C:") return std::stoll(std::string(fields.totalKb));
  }
  return -1;
}

// One installation for the whole suite, into a fresh prefix.
class InstalledLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<testing::TempFolder>();
    install_ =
        RunChild({QUARVELIN_CMAKE_COMMAND, "--install", QUARVELIN_BUILD_TREE, "--prefix", prefix_->Path().string()},
                 ChildEnvironment(), std::chrono::seconds(120));
  }
  static void TearDownTestSuite() { prefix_.reset(); }
  void SetUp() override { ASSERT_EQ(install_.exitStatus, 0) << install_.out << install_.err; }

  static fs::path Installed(const std::string& path) { return prefix_->Path() / path; }

  static std::unique_ptr<testing::TempFolder> prefix_;
  static ChildRun install_;
};

std::unique_ptr<testing::TempFolder> InstalledLayout::prefix_;
ChildRun InstalledLayout::install_;

TEST_F(InstalledLayout, OnlyTheTwoProgramsAreOnThePathAndTheHelperIsInItsPrivateFolder) {
  EXPECT_EQ(NamesIn(Installed(QUARVELIN_INSTALL_BINDIR)), (std::vector<std::string>{"quarvelin", "quarvelin-drives"}));
  EXPECT_EQ(NamesIn(Installed(QUARVELIN_INSTALL_LIBEXECDIR "/quarvelin")),
            (std::vector<std::string>{"quarvelin-history", "quarvelin-probe", "quarvelin-scan"}));
  for (const std::string file : {
           QUARVELIN_INSTALL_MANDIR "/man1/quarvelin.1",
           QUARVELIN_INSTALL_MANDIR "/man1/quarvelin-drives.1",
           QUARVELIN_INSTALL_DATADIR "/applications/quarvelin.desktop",
           QUARVELIN_INSTALL_DATADIR "/metainfo/io.github.quarvelin.Quarvelin.metainfo.xml",
           QUARVELIN_INSTALL_DATADIR "/icons/hicolor/scalable/apps/quarvelin.svg",
           QUARVELIN_INSTALL_DATADIR "/icons/hicolor/16x16/apps/quarvelin.png",
           QUARVELIN_INSTALL_DATADIR "/icons/hicolor/256x256/apps/quarvelin.png",
       }) {
    EXPECT_TRUE(fs::is_regular_file(Installed(file))) << file;
  }
}

// Installed, the terminal view measures the drives through the helper in libexec; the same program
// alone in a folder, without its helper, cannot measure any and says so (status 4).
TEST_F(InstalledLayout, TheInstalledTerminalViewFindsItsHelperAndMeasuresTheDrives) {
  const fs::path program = Installed(QUARVELIN_INSTALL_BINDIR "/quarvelin-drives");
  const ChildRun installed = RunChild({program.string(), "--records"}, ChildEnvironment());
  ASSERT_EQ(installed.exitStatus, 0) << installed.err;
  EXPECT_GT(RootTotalKb(installed.out), 0) << installed.out;

  const testing::TempFolder elsewhere;
  const fs::path alone = elsewhere.Folder("bin");
  fs::copy_file(program, alone / "quarvelin-drives");
  const ChildRun withoutHelper = RunChild({(alone / "quarvelin-drives").string(), "--records"}, ChildEnvironment());
  EXPECT_EQ(withoutHelper.exitStatus, 4) << withoutHelper.err;
  EXPECT_TRUE(withoutHelper.out.empty()) << withoutHelper.out;
  EXPECT_NE(withoutHelper.err.find("quarvelin-drives: "), std::string::npos) << withoutHelper.err;
}

}  // namespace
}  // namespace quarvelin
