// A history file written before the samples kept the files (inodes) count gains it in place: every
// sample kept, the old ones read as not counted, new ones with their files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <vector>

#include "history_store.h"
#include "linux/sqlite_drive_history.h"

namespace quarvelin {
namespace {

using namespace quarvelin::testing;

// The tables as the history made them before the files were kept, with one drive's samples: an
// hourly one 50 hours ago and three minutes just before now.
constexpr const char* kOldFile =
    "CREATE TABLE drives(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);"
    "CREATE TABLE minute_samples(drive INTEGER NOT NULL, minute INTEGER NOT NULL,"
    " total INTEGER NOT NULL, available INTEGER NOT NULL, PRIMARY KEY(minute, drive)) WITHOUT ROWID;"
    "CREATE TABLE hour_samples(drive INTEGER NOT NULL, hour INTEGER NOT NULL,"
    " total INTEGER NOT NULL, available INTEGER NOT NULL, PRIMARY KEY(hour, drive)) WITHOUT ROWID;"
    "INSERT INTO drives(id, key) VALUES(1, 'uuid:a');"
    "INSERT INTO hour_samples VALUES(1, 1800000000 / 3600 - 50, 1000, 900);"
    "INSERT INTO minute_samples VALUES(1, 1800000000 / 60 - 3, 1000, 800);"
    "INSERT INTO minute_samples VALUES(1, 1800000000 / 60 - 2, 1000, 790);"
    "INSERT INTO minute_samples VALUES(1, 1800000000 / 60 - 1, 1000, 780);";

TEST(HistoryUpgradeTest, AnOldFileGainsTheFilesCountKeepingEverySample) {
  HistoryStore store;
  ASSERT_EQ(mkdir(store.Folder().c_str(), 0700), 0);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(store.File().c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, kOldFile, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  sqlite3_close(raw);

  SqliteDriveHistory& history = store.History();
  std::vector<SpaceSample> samples = history.Samples("uuid:a", 0);
  ASSERT_EQ(samples.size(), 4u) << history.Status();
  EXPECT_EQ(samples[0].available, 900u);
  EXPECT_EQ(samples[3].available, 780u);
  EXPECT_EQ(samples[3].files, 0u) << "not counted then";

  const DriveSpace now{"uuid:a", 1000, 770, 5000, 1200};
  history.Record(std::span<const DriveSpace>(&now, 1));
  samples = history.Samples("uuid:a", 0);
  ASSERT_EQ(samples.size(), 5u) << history.Status();
  EXPECT_EQ(samples[4].files, 5000u);
  EXPECT_EQ(samples[4].filesFree, 1200u);
  EXPECT_EQ(history.Status(), "");
  // Another program opening the upgraded file finds it as it is.
  EXPECT_EQ(store.Another()->Samples("uuid:a", 0).size(), 5u);
}

}  // namespace
}  // namespace quarvelin
