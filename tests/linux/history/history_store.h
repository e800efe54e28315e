#pragma once

// A drive history on a tmpfs of its own (a plain temporary folder where the test cannot mount),
// with a clock the test sets.

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "../drives/real_mounts.h"
#include "linux/sqlite_drive_history.h"

namespace quarvelin::testing {

inline constexpr std::int64_t kMinute = 60;
inline constexpr std::int64_t kHour = 3600;
inline constexpr std::int64_t kDay = 86400;
inline constexpr std::int64_t kStartTime = 1'800'000'000;  // a whole hour
inline constexpr std::uint64_t kTotalBytes = 1'000'000'000'000ULL;

class HistoryStore {
 public:
  explicit HistoryStore(const std::string& tmpfsOptions = "size=64m,mode=0700") {
    if (CanMount()) mount_ = ScopedMount("tmpfs", folder_.Path().string(), "tmpfs", tmpfsOptions);
    chmod(folder_.Path().c_str(), 0700);
    history_ = std::make_unique<SqliteDriveHistory>(Folder(), [this] { return now; });
  }

  bool OnTmpfs() const { return mount_.Mounted(); }
  std::string Base() const { return folder_.Path().string(); }
  std::string Folder() const { return Base() + "/quarvelin"; }
  std::string File() const { return Folder() + "/history.sqlite3"; }
  SqliteDriveHistory& History() { return *history_; }
  // Another program's view of the same history (its own connection), on the same clock.
  std::unique_ptr<SqliteDriveHistory> Another() {
    return std::make_unique<SqliteDriveHistory>(Folder(), [this] { return now; });
  }
  bool Remount(unsigned long flags) {
    return mount(nullptr, Base().c_str(), nullptr, MS_REMOUNT | flags, nullptr) == 0;
  }

  std::int64_t now = kStartTime;

 private:
  TempFolder folder_;
  ScopedMount mount_;
  std::unique_ptr<SqliteDriveHistory> history_;
};

// One sample of one drive.
inline void RecordOne(DriveHistory& history, const std::string& key, std::uint64_t available) {
  const DriveSpace drive{key, kTotalBytes, available};
  history.Record({&drive, 1});
}

}  // namespace quarvelin::testing
