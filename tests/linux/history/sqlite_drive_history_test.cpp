// The drive history in SQLite, on a tmpfs of its own: samples stored and read back, folded into
// hours and dropped with age, its size after a year, two writers at once, a clock set back.
#include "linux/sqlite_drive_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "history_store.h"
#include "linux/history_folder.h"

namespace quarvelin {
namespace {

using namespace quarvelin::testing;

std::vector<std::int64_t> TimesOf(const std::vector<SpaceSample>& samples) {
  std::vector<std::int64_t> times;
  for (const SpaceSample& sample : samples) times.push_back(sample.time);
  return times;
}

TEST(SqliteDriveHistoryTest, KeepsOneSamplePerDriveAndMinuteWhoeverWrites) {
  HistoryStore store;
  SqliteDriveHistory& history = store.History();
  RecordOne(history, "uuid:a", 500);
  store.now += 30;  // the same minute: the later sample stands for it
  const std::vector<DriveSpace> both = {{"uuid:a", kTotalBytes, 400}, {"mount:/dev/sdb on /data", kTotalBytes, 7}};
  history.Record(both);
  store.now += kMinute;
  RecordOne(*store.Another(), "uuid:a", 300);

  const auto samples = history.Samples("uuid:a", kStartTime);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].time, kStartTime);
  EXPECT_EQ(samples[0].available, 400u);
  EXPECT_EQ(samples[0].total, kTotalBytes);
  EXPECT_EQ(samples[1].available, 300u);
  EXPECT_EQ(history.Samples("mount:/dev/sdb on /data", 0).size(), 1u);
  EXPECT_TRUE(history.Samples("uuid:none", 0).empty());
  EXPECT_EQ(history.Samples("uuid:a", kStartTime + 1).size(), 1u);
  EXPECT_EQ(history.Status(), "");
  EXPECT_EQ(history.TakeNotice(), "");

  struct stat status {};
  ASSERT_EQ(stat(store.Folder().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST(SqliteDriveHistoryTest, FoldsMinutesOlderThanTwoDaysIntoHoursAndDropsHoursAfter400Days) {
  HistoryStore store;
  SqliteDriveHistory& history = store.History();
  // Three days of minutes; each hour's available bytes run 0..59 (mean 29.5) above the hour's base.
  for (std::int64_t t = 0; t < 3 * kDay; t += kMinute) {
    store.now = kStartTime + t;
    RecordOne(history, "uuid:a", static_cast<std::uint64_t>(1000 * (t / kHour) + (t % kHour) / kMinute));
  }
  const std::int64_t end = store.now;
  const auto samples = history.Samples("uuid:a", kStartTime);
  const std::int64_t firstMinute =
      kStartTime + ((end - SqliteDriveHistory::kMinutesKeptSeconds - kStartTime) / kHour) * kHour;
  std::size_t hours = 0;
  for (const SpaceSample& sample : samples) {
    if (sample.time >= firstMinute) break;
    ASSERT_EQ((sample.time - kStartTime) % kHour, 1800) << "an hourly sample stands at the middle of its hour";
    EXPECT_EQ(sample.available, static_cast<std::uint64_t>(1000 * hours + 29));
    ++hours;
  }
  EXPECT_EQ(hours, static_cast<std::size_t>((firstMinute - kStartTime) / kHour));
  EXPECT_GE(hours, 23u);
  EXPECT_EQ(samples.size() - hours, static_cast<std::size_t>((end - firstMinute) / kMinute + 1));
  EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end(), [](auto& a, auto& b) { return a.time < b.time; }));

  // 403 days on (a whole day), one sample of another drive: the first drive's samples are all gone.
  store.now = kStartTime + 403 * kDay;
  RecordOne(history, "uuid:b", 1);
  EXPECT_TRUE(history.Samples("uuid:a", 0).empty());
  EXPECT_EQ(history.Samples("uuid:b", 0).size(), 1u);
}

TEST(SqliteDriveHistoryTest, TwentyDrivesForAYearStayUnderTenMegabytes) {
  HistoryStore store("size=256m,mode=0700");
  std::vector<DriveSpace> drives;
  for (int i = 0; i < 20; ++i) {
    drives.push_back({"uuid:0f3c6a1e-55b2-4d7e-9a10-" + std::to_string(100000000000 + i), kTotalBytes, 0});
  }
  const std::int64_t year = 365 * kDay;
  {
    SqliteDriveHistory history(store.Folder(), [&store] { return store.now; });
    const auto recordAt = [&](std::int64_t t) {
      store.now = kStartTime + t;
      for (std::size_t i = 0; i < drives.size(); ++i) {
        drives[i].available = kTotalBytes / 2 - static_cast<std::uint64_t>(t) * (i + 1);
      }
      history.Record(drives);
    };
    // A year of hourly samples (what the minutes fold into), then two days of minutes.
    for (std::int64_t t = 0; t < year; t += kHour) recordAt(t);
    for (std::int64_t t = year; t < year + 2 * kDay; t += kMinute) recordAt(t);
    EXPECT_EQ(history.Samples(drives[7].key, kStartTime + year - 30 * kDay).size(), 30u * 24 + 2 * 24 * 60);
    const auto withLog = std::filesystem::file_size(store.File()) + std::filesystem::file_size(store.File() + "-wal");
    std::printf("history of 20 drives after a year, with its write-ahead log: %ju bytes\n",
                static_cast<std::uintmax_t>(withLog));
  }
  // The last program to close the history folds the log into the file.
  const auto size = std::filesystem::file_size(store.File());
  std::printf("history of 20 drives after a year: %ju bytes\n", static_cast<std::uintmax_t>(size));
  EXPECT_LT(size, 10u * 1000 * 1000);
}

TEST(SqliteDriveHistoryTest, TwoWritersAtOnceLoseAndDoubleNoSample) {
  HistoryStore store;
  constexpr int kMinutes = 150;
  const auto write = [&](const std::string& own) {
    std::int64_t now = kStartTime;
    SqliteDriveHistory history(store.Folder(), [&now] { return now; });
    for (int minute = 0; minute < kMinutes; ++minute, now += kMinute) {
      const std::vector<DriveSpace> drives = {{own, kTotalBytes, 1}, {"uuid:shared", kTotalBytes, 2}};
      history.Record(drives);
      ASSERT_EQ(history.Status(), "");
    }
  };
  std::thread first(write, "uuid:first");
  std::thread second(write, "uuid:second");
  first.join();
  second.join();
  for (const char* key : {"uuid:first", "uuid:second", "uuid:shared"}) {
    EXPECT_EQ(store.History().Samples(key, 0).size(), static_cast<std::size_t>(kMinutes)) << key;
  }
}

TEST(SqliteDriveHistoryTest, AClockSetBackReplacesItsMinuteAndReadsNoFoldedHourTwice) {
  HistoryStore store;
  SqliteDriveHistory& history = store.History();
  for (std::int64_t t = 0; t <= 3 * kDay; t += 10 * kMinute) {
    store.now = kStartTime + t;
    RecordOne(history, "uuid:a", 5);
  }
  const auto before = TimesOf(history.Samples("uuid:a", 0));
  // Set back three days, to a minute whose hour was folded long ago, and to a minute kept as it is.
  store.now = kStartTime + 20 * kMinute;
  RecordOne(history, "uuid:a", 9);
  store.now = kStartTime + 3 * kDay - 10 * kMinute;
  RecordOne(history, "uuid:a", 9);
  const auto after = history.Samples("uuid:a", 0);
  EXPECT_EQ(TimesOf(after), before);
  EXPECT_EQ(after[after.size() - 2].available, 9u);
}

TEST(HistoryFolderTest, TheStateFolderOrTheHomesOne) {
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const std::string state = savedState != nullptr ? savedState : "";
  setenv("XDG_STATE_HOME", "/var/state-of-test", 1);
  EXPECT_EQ(DefaultHistoryFolder(), "/var/state-of-test/quarvelin");
  setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored, as the base folders say
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    EXPECT_EQ(DefaultHistoryFolder(), std::string(home) + "/.local/state/quarvelin");
  }
  unsetenv("XDG_STATE_HOME");
  EXPECT_NE(DefaultHistoryFolder(), "");
  if (savedState != nullptr) setenv("XDG_STATE_HOME", state.c_str(), 1);
}

}  // namespace
}  // namespace quarvelin
