// quarvelin-drives among dead and slow mounts, in a mount namespace of the test's own: every drive
// that answers is measured on the first run however many mounts are dead, and runs started
// together wait for each other's answer from a slow mount instead of calling it unreachable.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../drives/real_mounts.h"
#include "drives_run.h"

namespace quarvelin {
namespace {

using testing::Drives;
using testing::FuseMount;
using testing::Lines;
using testing::ScopedMount;
using testing::TempFolder;

#if defined(QUARVELIN_FUSE_HANG_HELPER)

// Mounts made from here on are seen by this process and its children only, and go with them.
bool EnterPrivateMountNamespace() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A fresh runtime folder: no run has noted anything there yet.
std::string FreshRuntimeFolder(const TempFolder& folder, const std::string& name) {
  const std::string runtime = folder.Folder(name);
  chmod(runtime.c_str(), 0700);
  return runtime;
}

// Dead local FUSE mounts (of no known kind, so probed among the local drives, ahead of those
// mounted after them), then two RAM disks and a slow network mount that answer.
class DeadMountsMachine {
 public:
  explicit DeadMountsMachine(int deadCount) {
    for (int i = 0; i < deadCount; ++i) {
      dead_.push_back(std::make_unique<FuseMount>(folder_, "dead" + std::to_string(i), QUARVELIN_FUSE_HANG_HELPER,
                                                  std::vector<std::string>{"hangfs"}));
      ready_ = ready_ && dead_.back()->Ready();
    }
    for (const char* name : {"ram1", "ram2"}) {
      rams_.emplace_back("tmpfs", folder_.Folder(name), "tmpfs", "size=4m");
      ready_ = ready_ && rams_.back().Mounted();
    }
    slow_ = std::make_unique<FuseMount>(folder_, "slow", QUARVELIN_FUSE_DELAY_HELPER, std::vector<std::string>{"200"});
    ready_ = ready_ && slow_->Ready();
  }

  bool Ready() const { return ready_; }
  const TempFolder& Folder() const { return folder_; }
  std::vector<std::string> Answering() const { return {rams_[0].Target(), rams_[1].Target(), slow_->Target()}; }
  std::vector<std::string> Dead() const {
    std::vector<std::string> targets;
    for (const auto& mount : dead_) targets.push_back(mount->Target());
    return targets;
  }

 private:
  TempFolder folder_;
  bool ready_ = true;
  // Servers stopped first, so that no stuck helper outlives the test.
  std::vector<ScopedMount> rams_;
  std::unique_ptr<FuseMount> slow_;
  std::vector<std::unique_ptr<FuseMount>> dead_;
};

// Whether the form's output shows the drive mounted there as answering (measured) or unreachable.
enum class Seen { kMeasured, kUnreachable, kOther };

Seen InJson(const std::string& out, const std::string& target) {
  const auto document = nlohmann::json::parse(out);
  for (const auto& drive : document.at("drives")) {
    if (drive.at("mountPoint") != target) continue;
    if (drive.at("unreachable") == true) return Seen::kUnreachable;
    return drive.at("totalBytes").is_null() ? Seen::kOther : Seen::kMeasured;
  }
  return Seen::kOther;
}

Seen InTable(const std::string& out, const std::string& target) {
  for (const std::string& line : Lines(out)) {
    if (line.find(target + " ") == std::string::npos) continue;
    if (line.find("unreachable") != std::string::npos) return Seen::kUnreachable;
    return line.find("not measurable") == std::string::npos ? Seen::kMeasured : Seen::kOther;
  }
  return Seen::kOther;
}

Seen InCheck(const std::string& out, const std::string& target) {
  return out.find(target + " unreachable") == std::string::npos ? Seen::kMeasured : Seen::kUnreachable;
}

Seen InPrometheus(const std::string& out, const std::string& target) {
  for (const std::string& line : Lines(out)) {
    if (!line.starts_with("quarvelin_drive_unreachable{") ||
        line.find("mountpoint=\"" + target + "\"") == std::string::npos)
      continue;
    return line.ends_with(" 0") ? Seen::kMeasured : Seen::kUnreachable;
  }
  return Seen::kOther;
}

struct Form {
  std::vector<std::string> arguments;
  Seen (*seen)(const std::string&, const std::string&);
};

// The first run of each form, with no notes of earlier runs: the drives that answer are measured
// within the default timeout, the dead ones are unreachable.
void ExpectFirstRunsMeasureWhatAnswers(int deadCount, const std::vector<Form>& forms) {
  if (!testing::CanMountFuse()) GTEST_SKIP() << "mounting FUSE needs root";
  ASSERT_TRUE(EnterPrivateMountNamespace());
  DeadMountsMachine machine(deadCount);
  if (!machine.Ready()) GTEST_SKIP() << "cannot mount the FUSE helpers";
  int run = 0;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.arguments.front());
    const std::string runtime = FreshRuntimeFolder(machine.Folder(), "runtime" + std::to_string(run++));
    const testing::ChildRun result = Drives(form.arguments, {"XDG_RUNTIME_DIR=" + runtime});
    ASSERT_TRUE(result.started);
    for (const std::string& target : machine.Answering())
      EXPECT_EQ(form.seen(result.out, target), Seen::kMeasured) << target << "\n" << result.out;
    EXPECT_EQ(form.seen(result.out, machine.Dead().front()), Seen::kUnreachable) << result.out;
  }
}

const Form kJson{{"--json"}, InJson};
const Form kTable{{"--all"}, InTable};
const Form kCheck{{"--check"}, InCheck};
const Form kPrometheus{{"--prometheus"}, InPrometheus};

TEST(DrivesAmongDeadMounts, TenDeadMountsLeaveEveryDriveThatAnswersMeasuredInEveryForm) {
  ExpectFirstRunsMeasureWhatAnswers(10, {kJson, kTable, kCheck, kPrometheus});
}

TEST(DrivesAmongDeadMounts, ThirtyDeadMountsLeaveEveryDriveThatAnswersMeasured) {
  ExpectFirstRunsMeasureWhatAnswers(30, {kJson, kCheck});
}

// Runs started together on a mount that answers each call after 1.5 s (its probe of three calls
// takes longer than a stall, shorter than the timeout): one run probes it, the others wait for its
// answer. The timeout leaves room for ten runs starting at once on a busy test machine.
void ExpectConcurrentChecksAllOk(int runs) {
  if (!testing::CanMountFuse()) GTEST_SKIP() << "mounting FUSE needs root";
  ASSERT_TRUE(EnterPrivateMountNamespace());
  TempFolder folder;
  FuseMount slow(folder, "slow", QUARVELIN_FUSE_DELAY_HELPER, {"1500"});
  if (!slow.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  // "/" and the slow mount only, as this machine has them: mounts of other tests stay out.
  const std::string table = (folder.Path() / "slow.mountinfo").string();
  testing::WriteLiveTableOf(table, slow.Target());
  const std::string runtime = FreshRuntimeFolder(folder, "runtime");
  std::vector<std::future<testing::ChildRun>> started;
  for (int run = 0; run < runs; ++run) {
    started.push_back(std::async(std::launch::async, [&] {
      return Drives({"--check", "--timeout", "10", "--tab-file", table}, {"XDG_RUNTIME_DIR=" + runtime});
    }));
  }
  for (auto& run : started) {
    const testing::ChildRun result = run.get();
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_TRUE(result.out.starts_with("DRIVES OK")) << result.out;
  }
}

TEST(DrivesOnASlowMount, FourRunsStartedTogetherAllMeasureIt) { ExpectConcurrentChecksAllOk(4); }

TEST(DrivesOnASlowMount, TenRunsStartedTogetherAllMeasureIt) { ExpectConcurrentChecksAllOk(10); }

#endif

}  // namespace
}  // namespace quarvelin
