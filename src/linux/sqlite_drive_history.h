#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "linux/sqlite_calls.h"
#include "platform/drive_history.h"

namespace quarvelin {

// The drive history in an SQLite database, "<folder>/history.sqlite3". The database is opened at
// its first use, in WAL mode with a busy timeout, so the window, a timer's `quarvelin-drives
// --record` and a second window can write at once without losing a sample; one sample per drive
// and minute is kept, whoever writes it. Minute samples older than two days are folded into hourly
// ones (their mean), which are kept for 400 days.
//
// The file, its -wal and its -shm are made for the user alone (0600), as the folder is (0700).
//
// A damaged file, or one that is no database, is moved aside (its name gets ".damaged-<UTC time>",
// then "-2", "-3", ... where that name is taken) and a new one started. A full disk, a read-only
// folder or a folder or file that is not the user's own pauses the history; every later call tries
// again. Each change is said once.
class SqliteDriveHistory final : public DriveHistory {
 public:
  using Clock = std::function<std::int64_t()>;
  static constexpr const char* kFileName = "history.sqlite3";
  static constexpr std::int64_t kMinutesKeptSeconds = 48 * 3600;
  static constexpr std::int64_t kHoursKeptSeconds = 400LL * 24 * 3600;

  // The system's clock.
  static std::int64_t SystemNow();

  explicit SqliteDriveHistory(std::string folder, Clock clock = SystemNow);

  std::int64_t Now() const override;
  void Record(std::span<const DriveSpace> drives) override;
  std::vector<SpaceSample> Samples(std::string_view key, std::int64_t since) override;
  std::string Status() const override;
  std::string TakeNotice() override;

  std::string FilePath() const { return folder_ + "/" + kFileName; }

 private:
  bool Ready();
  SqlResult Open();
  static SqlResult SetUp(sqlite3* db);
  SqlResult Store(std::span<const DriveSpace> drives, std::int64_t now);
  SqlResult Fold(std::int64_t now);
  SqlResult Read(const std::string& key, std::int64_t since, std::vector<SpaceSample>& samples);
  // Takes a failed result: a damaged file is moved aside (true: try again), anything else pauses.
  bool Handle(const SqlResult& result);
  bool MoveAside();
  void Pause(const std::string& reason);
  void Resume();

  std::string folder_;
  Clock clock_;
  Database db_;
  std::string status_;
  std::string notice_;
  std::int64_t foldedHour_ = -1;  // the latest hour up to which this connection folded
};

}  // namespace quarvelin
