// The time limit on mount probes, with a probe that hangs on demand (no mounts, no privileges).
#include "platform/linux/timed_mount_prober.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

namespace quarvelin {
namespace {

using std::chrono::milliseconds;

std::size_t ThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Probes of targets starting with "/hang" block until the gate opens; others answer at once with
// a reach code made from the target's length, so results can be told apart.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  int blocked = 0;
};
Gate gate;

void ScriptedProbe(const MountProbeRequest& request, MountProbeResult& result) {
  result = {};
  if (request.target.starts_with("/hang")) {
    std::unique_lock lock(gate.mutex);
    ++gate.blocked;
    gate.opened.wait(lock, [] { return gate.open; });
    --gate.blocked;
  }
  result.reachCode = static_cast<int>(request.target.size());
  result.sizesRead = true;
}

class TimedMountProberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::lock_guard lock(gate.mutex);
    gate.open = false;
  }
  void TearDown() override { OpenGate(); }
  static void OpenGate() {
    {
      const std::lock_guard lock(gate.mutex);
      gate.open = true;
    }
    gate.opened.notify_all();
  }
  static bool QueueAll(TimedMountProber& prober, const std::vector<std::string>& targets) {
    bool all = true;
    for (std::size_t slot = 0; slot < targets.size(); ++slot)
      all =
          prober.Queue(static_cast<int>(slot), std::hash<std::string>{}(targets[slot]), {targets[slot], 0, {}}) && all;
    prober.Start();
    return all;
  }
  // The reach code each slot answered, or -1 when it did not answer.
  static std::vector<int> AwaitAll(TimedMountProber& prober, std::size_t slots) {
    std::vector<int> codes;
    for (std::size_t slot = 0; slot < slots; ++slot) {
      MountProbeResult result;
      codes.push_back(prober.Await(static_cast<int>(slot), result) ? result.reachCode : -1);
    }
    return codes;
  }
};

TEST_F(TimedMountProberTest, OneWorkerServesEverySurveyThatAnswers) {
  TimedMountProber prober(milliseconds(300), &ScriptedProbe);
  const std::vector<std::string> targets{"/", "/a", "/abc"};
  ASSERT_TRUE(QueueAll(prober, targets));
  EXPECT_EQ(AwaitAll(prober, 3), (std::vector<int>{1, 2, 4}));
  const std::size_t threads = ThreadCount();
  for (int survey = 0; survey < 50; ++survey) {
    ASSERT_TRUE(QueueAll(prober, targets));
    EXPECT_EQ(AwaitAll(prober, 3), (std::vector<int>{1, 2, 4}));
  }
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_EQ(prober.StuckCount(), 0u);
}

TEST_F(TimedMountProberTest, AHangingMountIsStuckAndTheProbesBehindItStillAnswer) {
  const std::size_t threadsBefore = ThreadCount();
  TimedMountProber prober(milliseconds(100), &ScriptedProbe);
  const std::vector<std::string> targets{"/a", "/hang", "/abc", "/abcd"};
  ASSERT_TRUE(QueueAll(prober, targets));
  EXPECT_EQ(AwaitAll(prober, 4), (std::vector<int>{2, -1, 4, 5}));
  EXPECT_EQ(prober.StuckCount(), 1u);
  EXPECT_TRUE(prober.IsStuck(std::hash<std::string>{}("/hang")));

  // While it is stuck, its probes are refused at once and no thread is added.
  for (int survey = 0; survey < 10; ++survey) {
    EXPECT_FALSE(QueueAll(prober, targets));
    EXPECT_EQ(AwaitAll(prober, 4), (std::vector<int>{2, -1, 4, 5}));
  }
  EXPECT_LE(ThreadCount(), threadsBefore + 2);  // the stuck worker and the one serving the others
  EXPECT_EQ(prober.StuckCount(), 1u);

  // When the mount answers at last, its worker ends and the mount is probed again.
  OpenGate();
  for (int wait = 0; wait < 500 && prober.StuckCount() != 0; ++wait) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(prober.StuckCount(), 0u);
  ASSERT_TRUE(QueueAll(prober, targets));
  EXPECT_EQ(AwaitAll(prober, 4), (std::vector<int>{2, 5, 4, 5}));
}

TEST_F(TimedMountProberTest, ResultsCollectedAfterAStuckProbeAreKept) {
  TimedMountProber prober(milliseconds(100), &ScriptedProbe);
  ASSERT_TRUE(QueueAll(prober, {"/a", "/ab", "/hang", "/abcd"}));
  MountProbeResult result;
  // The caller asks for the hanging one first; the ones before it are already done.
  EXPECT_FALSE(prober.Await(2, result));
  EXPECT_EQ(AwaitAll(prober, 4), (std::vector<int>{2, 3, -1, 5}));
}

TEST_F(TimedMountProberTest, TwoHangingMountsEachLeaveOneWorker) {
  const std::size_t threadsBefore = ThreadCount();
  TimedMountProber prober(milliseconds(100), &ScriptedProbe);
  const std::vector<std::string> targets{"/hang1", "/a", "/hang2"};
  for (int survey = 0; survey < 5; ++survey) {
    QueueAll(prober, targets);
    EXPECT_EQ(AwaitAll(prober, 3), (std::vector<int>{-1, 2, -1}));
  }
  EXPECT_EQ(prober.StuckCount(), 2u);
  EXPECT_LE(ThreadCount(), threadsBefore + 3);
}

TEST_F(TimedMountProberTest, AwaitingWhatWasNeverQueuedAnswersNo) {
  TimedMountProber prober(milliseconds(100), &ScriptedProbe);
  MountProbeResult result;
  EXPECT_FALSE(prober.Await(0, result));
  EXPECT_FALSE(prober.Await(26, result));
  EXPECT_FALSE(prober.Queue(-1, 1, {"/", 0, {}}));
}

TEST_F(TimedMountProberTest, ClosingDoesNotWaitForAProbeThatHangs) {
  {
    TimedMountProber prober(milliseconds(100), &ScriptedProbe);
    ASSERT_TRUE(QueueAll(prober, {"/hang"}));
    for (int wait = 0; wait < 500; ++wait) {
      {
        const std::lock_guard lock(gate.mutex);
        if (gate.blocked > 0) break;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
  }  // destroyed while its worker hangs: must not block
  SUCCEED();
}

}  // namespace
}  // namespace quarvelin
