// The drive history kept by its helper process: samples and forecasts round trip through it on a
// tmpfs; a state folder on a FUSE mount that never answers pauses the history once and holds
// nothing of the caller; a helper missing or ending at once is said once, and the samples wait for
// a helper that works; an idle helper rests and the next request starts another.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "history_store.h"
#include "linux/helper_history_keeper.h"

namespace quarvelin {
namespace {

using namespace std::chrono_literals;
using testing::kMinute;
using testing::kStartTime;
using testing::kTotalBytes;

// Calls Update until nothing is awaited (as the window's link does), for at most 30 s.
void UpdateUntilAnswered(HelperHistoryKeeper& keeper) {
  const auto bound = std::chrono::steady_clock::now() + 30s;
  keeper.Update();
  while (keeper.Waiting() && std::chrono::steady_clock::now() < bound) {
    std::this_thread::sleep_for(5ms);
    keeper.Update();
  }
}

// A keeper of the history in the folder, on a clock the test sets.
struct Keeper {
  Keeper(const std::string& helper, const std::string& folder, std::chrono::milliseconds limit = 20s)
      : keeper(helper, folder, limit, [this] { return now; }) {}
  // One minute's sample of two drives: "uuid:fill" losing 1 GB a minute, "uuid:calm" unchanged.
  std::uint64_t RecordMinute() {
    const auto minutes = static_cast<std::uint64_t>((now - kStartTime) / kMinute);
    const DriveSpace drives[] = {{"uuid:fill", kTotalBytes, 500'000'000'000ULL - minutes * 1'000'000'000ULL},
                                 {"uuid:calm", kTotalBytes, 300'000'000'000ULL}};
    const std::uint64_t ticket = keeper.Record(drives);
    now += kMinute;
    return ticket;
  }
  std::int64_t now = kStartTime;
  HelperHistoryKeeper keeper;
};

TEST(HistoryHelperTest, SamplesAndForecastsRoundTripThroughTheHelper) {
  testing::HistoryStore store;
  Keeper history(QUARVELIN_HISTORY_HELPER, store.Folder());
  std::uint64_t ticket = 0;
  for (int minute = 0; minute < 90; ++minute) ticket = history.RecordMinute();
  EXPECT_EQ(history.keeper.HelperPid() > 0, true) << "started by the first sample";
  UpdateUntilAnswered(history.keeper);
  EXPECT_EQ(history.keeper.Status(), "");
  EXPECT_EQ(history.keeper.QueuedSamples(), 0u);
  std::uint64_t answered = 0;
  std::vector<FillForecast> forecasts;
  ASSERT_TRUE(history.keeper.TakeForecasts(answered, forecasts));
  EXPECT_EQ(answered, ticket) << "the latest minute's";
  ASSERT_EQ(forecasts.size(), 2u);
  EXPECT_EQ(forecasts[0].state, FillState::kFilling);
  ASSERT_TRUE(forecasts[0].fullInSeconds.has_value());
  // 411 GB left at 1 GB a minute, forecast at the last sample's time.
  EXPECT_NEAR(static_cast<double>(*forecasts[0].fullInSeconds), 411.0 * 60, 120);
  EXPECT_EQ(forecasts[1].state, FillState::kNotFilling);
  EXPECT_FALSE(history.keeper.TakeForecasts(answered, forecasts)) << "taken once";

  const std::uint64_t asked = history.keeper.AskSeries("uuid:fill", 3600);
  UpdateUntilAnswered(history.keeper);
  HistorySeries series;
  ASSERT_TRUE(history.keeper.TakeSeries(asked, series));
  EXPECT_EQ(series.now, history.now);
  ASSERT_EQ(series.samples.size(), 60u) << "the last hour's minutes";
  EXPECT_EQ(series.samples.back().available, 500'000'000'000ULL - 89 * 1'000'000'000ULL);
  EXPECT_EQ(series.forecast.state, FillState::kFilling);
  EXPECT_TRUE(std::filesystem::exists(store.File()));
}

// Thousands of drives with long keys (far more than one message holds) go over in parts, their
// forecasts come together; asking forecasts stores nothing, recording stores one sample of each.
TEST(HistoryHelperTest, ManyDrivesGoInPartsAndForecastsAloneStoreNothing) {
  testing::HistoryStore store;
  Keeper history(QUARVELIN_HISTORY_HELPER, store.Folder());
  for (int minute = 0; minute < 90; ++minute) history.RecordMinute();
  std::vector<DriveSpace> drives{{"uuid:fill", kTotalBytes, 0}, {"uuid:calm", kTotalBytes, 0}};
  for (int n = 0; n < 3000; ++n) drives.push_back({"mount:/dev/" + std::string(100, 'x') + std::to_string(n), 2, 1});

  const std::vector<FillForecast> forecasts = history.keeper.ForecastsAndWait(drives);
  EXPECT_EQ(history.keeper.Status(), "");
  ASSERT_EQ(forecasts.size(), drives.size());
  EXPECT_EQ(forecasts[0].state, FillState::kFilling);
  EXPECT_EQ(forecasts[1].state, FillState::kNotFilling);
  EXPECT_EQ(forecasts.back().state, FillState::kTooLittleHistory);
  store.now = history.now;
  EXPECT_EQ(store.History().Samples("uuid:fill", 0).size(), 90u);
  EXPECT_TRUE(store.History().Samples(drives.back().key, 0).empty());

  EXPECT_EQ(history.keeper.RecordAndWait(drives).size(), drives.size());
  EXPECT_EQ(history.keeper.Status(), "");
  EXPECT_EQ(store.History().Samples(drives.back().key, 0).size(), 1u);
  EXPECT_EQ(store.History().Samples("uuid:fill", 0).size(), 91u);

  // The window's way: handed over, the forecasts taken later under the ticket returned.
  history.now += kMinute;
  const std::uint64_t ticket = history.keeper.Record(drives);
  UpdateUntilAnswered(history.keeper);
  std::uint64_t answered = 0;
  std::vector<FillForecast> taken;
  ASSERT_TRUE(history.keeper.TakeForecasts(answered, taken));
  EXPECT_EQ(answered, ticket);
  EXPECT_EQ(taken.size(), drives.size());
  EXPECT_EQ(taken[0].state, FillState::kFilling);
}

TEST(HistoryHelperTest, AYearOfSamplesComesInParts) {
  testing::HistoryStore store;
  {
    // Written directly: a year of hourly samples is more than one packet holds.
    SqliteDriveHistory& direct = store.History();
    for (std::int64_t hour = 0; hour < 24 * 365; ++hour) {
      store.now = kStartTime + hour * testing::kHour;
      testing::RecordOne(direct, "uuid:year", 400'000'000'000ULL);
    }
  }
  Keeper history(QUARVELIN_HISTORY_HELPER, store.Folder());
  history.now = store.now;
  const std::uint64_t asked = history.keeper.AskSeries("uuid:year", 366 * testing::kDay);
  UpdateUntilAnswered(history.keeper);
  HistorySeries series;
  ASSERT_TRUE(history.keeper.TakeSeries(asked, series));
  EXPECT_EQ(series.status, "");
  EXPECT_GT(series.samples.size(), kMostSamplesPerAnswer * 2);
  EXPECT_TRUE(std::is_sorted(series.samples.begin(), series.samples.end(),
                             [](const SpaceSample& a, const SpaceSample& b) { return a.time < b.time; }));
}

// A missing helper: paused once; the samples wait, and a helper found later stores them all.
TEST(HistoryHelperTest, AMissingHelperIsSaidOnceAndTheSamplesWaitForOne) {
  testing::HistoryStore store;
  testing::TempFolder programs;
  const std::string helper = (programs.Path() / "quarvelin-history").string();
  Keeper history(helper, store.Folder());
  history.RecordMinute();
  EXPECT_EQ(history.keeper.TakeNotice(),
            "The drive history is paused: cannot start its helper '" + helper + "': No such file or directory");
  EXPECT_FALSE(history.keeper.Waiting());
  history.RecordMinute();
  EXPECT_EQ(history.keeper.TakeNotice(), "") << "said once";
  const std::uint64_t asked = history.keeper.AskSeries("uuid:fill", 3600);
  HistorySeries series;
  ASSERT_TRUE(history.keeper.TakeSeries(asked, series)) << "answered at once";
  EXPECT_EQ(series.status.rfind("unavailable: cannot start its helper", 0), 0u) << series.status;
  EXPECT_EQ(history.keeper.QueuedSamples(), 2u);
  // A day away: more samples wait than the helper's socket holds at once.
  while (history.keeper.QueuedSamples() < HelperHistoryKeeper::kMostQueuedSamples - 1) history.RecordMinute();

  std::filesystem::create_symlink(QUARVELIN_HISTORY_HELPER, helper);
  history.RecordMinute();
  UpdateUntilAnswered(history.keeper);
  EXPECT_EQ(history.keeper.Status(), "");
  EXPECT_EQ(history.keeper.QueuedSamples(), 0u);
  const std::uint64_t again = history.keeper.AskSeries("uuid:fill", testing::kDay);
  UpdateUntilAnswered(history.keeper);
  ASSERT_TRUE(history.keeper.TakeSeries(again, series));
  EXPECT_EQ(series.samples.size(), HelperHistoryKeeper::kMostQueuedSamples) << "every waiting sample too";
}

TEST(HistoryHelperTest, AHelperThatEndsAtOnceIsSaidOnce) {
  testing::HistoryStore store;
  Keeper history(QUARVELIN_PROBE_DIES, store.Folder());
  for (int minute = 0; minute < 3; ++minute) {
    history.RecordMinute();
    UpdateUntilAnswered(history.keeper);
    const std::string notice = history.keeper.TakeNotice();
    if (minute == 0)
      EXPECT_EQ(notice.rfind("The drive history is paused: its helper '", 0), 0u) << notice;
    else
      EXPECT_EQ(notice, "") << "said once, not every minute";
  }
  EXPECT_EQ(history.keeper.QueuedSamples(), 3u);
}

// An idle helper rests (its history closed, the program told) and ends; the next sample starts
// another, which finds the history as the first left it.
TEST(HistoryHelperTest, AnIdleHelperRestsAndTheNextSampleStartsAnother) {
  testing::HistoryStore store;
  Keeper history(QUARVELIN_HISTORY_HELPER, store.Folder());
  for (int minute = 0; minute < 30; ++minute) history.RecordMinute();
  UpdateUntilAnswered(history.keeper);
  const pid_t first = history.keeper.HelperPid();
  ASSERT_GT(first, 0);
  // Its word comes after the idle limit, on the descriptor the window's link watches.
  pollfd rest{history.keeper.EventFd(), POLLIN, 0};
  ASSERT_EQ(poll(&rest, 1, 60000), 1);
  history.keeper.Update();
  EXPECT_EQ(history.keeper.HelperPid(), -1) << "rested";
  EXPECT_EQ(history.keeper.EventFd(), -1);
  EXPECT_EQ(history.keeper.TakeNotice(), "") << "resting is no failure";

  history.RecordMinute();
  EXPECT_GT(history.keeper.HelperPid(), 0);
  EXPECT_NE(history.keeper.HelperPid(), first);
  const std::uint64_t asked = history.keeper.AskSeries("uuid:fill", testing::kDay);
  UpdateUntilAnswered(history.keeper);
  HistorySeries series;
  ASSERT_TRUE(history.keeper.TakeSeries(asked, series));
  EXPECT_EQ(series.samples.size(), 31u);
  EXPECT_EQ(history.keeper.Status(), "");
}

// Requests sent while the helper decided to rest were never read: they go to the next helper. A
// helper that rests with requests sent and none answered is a failure, not started again for ever.
TEST(HistoryHelperTest, WhatARestingHelperLeftUnreadGoesToTheNextAndOneThatNeverAnswersPauses) {
  testing::HistoryStore store;
  Keeper early(QUARVELIN_HISTORY_RESTS_AFTER_ONE, store.Folder());
  early.RecordMinute();                                     // answered by the first helper
  const std::uint64_t secondTicket = early.RecordMinute();  // sent with the first, left unread
  UpdateUntilAnswered(early.keeper);
  std::uint64_t ticket = 0;
  std::vector<FillForecast> forecasts;
  ASSERT_TRUE(early.keeper.TakeForecasts(ticket, forecasts));
  EXPECT_EQ(ticket, secondTicket) << "answered by the next helper";
  EXPECT_EQ(forecasts.size(), 2u);
  EXPECT_EQ(early.keeper.QueuedSamples(), 0u) << "both stored";
  EXPECT_EQ(early.keeper.TakeNotice(), "");

  Keeper never(QUARVELIN_HISTORY_RESTS_AT_ONCE, store.Folder());
  never.RecordMinute();
  UpdateUntilAnswered(never.keeper);
  EXPECT_EQ(never.keeper.TakeNotice().rfind("The drive history is paused: its helper '", 0), 0u);
  EXPECT_EQ(never.keeper.QueuedSamples(), 1u) << "kept for a helper that works";
}

#ifdef QUARVELIN_FUSE_HANG_HELPER
// The state folder on a mount that never answers: the helper is given up after the limit and left
// behind, the history paused once, no second helper started while it is held; every call returns
// at once. When the mount lets go, the next sample starts a new helper with the waiting samples.
TEST(HistoryHelperTest, AStateFolderThatNeverAnswersPausesTheHistoryOnceAndHoldsNothing) {
  if (!testing::CanMountFuse()) GTEST_SKIP() << "needs root and /dev/fuse";
  testing::TempFolder folder;
  testing::FuseMount hang(folder, "hang", QUARVELIN_FUSE_HANG_HELPER);
  ASSERT_TRUE(hang.Ready());
  const std::string state = hang.Target() + "/.local/state/quarvelin";
  Keeper history(QUARVELIN_HISTORY_HELPER, state, 300ms);
  history.RecordMinute();
  const pid_t first = history.keeper.HelperPid();
  ASSERT_GT(first, 0);
  UpdateUntilAnswered(history.keeper);
  EXPECT_EQ(history.keeper.LeftBehindPid(), first) << "held by the mount, never waited for";
  EXPECT_EQ(history.keeper.Status(), "unavailable: '" + state + "' did not answer within 1 second");
  EXPECT_EQ(history.keeper.TakeNotice(), "The drive history is paused: '" + state + "' did not answer within 1 second");

  for (int minute = 0; minute < 3; ++minute) {
    history.RecordMinute();
    history.keeper.Update();
    EXPECT_EQ(history.keeper.HelperPid(), -1) << "no second helper while the first is held";
    EXPECT_FALSE(history.keeper.Waiting());
  }
  EXPECT_EQ(history.keeper.TakeNotice(), "") << "said once";
  EXPECT_EQ(history.keeper.QueuedSamples(), 4u);
  const std::uint64_t asked = history.keeper.AskSeries("uuid:fill", 3600);
  HistorySeries series;
  ASSERT_TRUE(history.keeper.TakeSeries(asked, series)) << "answered at once";
  EXPECT_EQ(series.status, history.keeper.Status());

  // The server gone, the held call fails and the helper ends; the next sample starts another,
  // which finds the folder dead at once and answers for every waiting sample.
  hang.StopServer();
  const auto bound = std::chrono::steady_clock::now() + 30s;
  while (history.keeper.HelperPid() == -1 && std::chrono::steady_clock::now() < bound) {
    std::this_thread::sleep_for(20ms);
    history.RecordMinute();
  }
  EXPECT_GT(history.keeper.HelperPid(), 0);
  UpdateUntilAnswered(history.keeper);
  EXPECT_EQ(history.keeper.QueuedSamples(), 0u);
  EXPECT_EQ(history.keeper.Status().rfind("unavailable: ", 0), 0u) << "a mount without its server";
}
#endif

}  // namespace
}  // namespace quarvelin
