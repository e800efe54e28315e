#include "linux/sqlite_drive_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <thread>
#include <utility>

#include "base/unique_fd.h"
#include "linux/history_folder.h"

namespace quarvelin {
namespace {

constexpr int kBusyTimeoutMs = 10000;

// Samples are keyed by time first, so new ones are appended and the pages stay full: a year of 20
// drives stays near 5 MB.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "PRAGMA journal_size_limit=1048576;"
    "CREATE TABLE IF NOT EXISTS drives(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);"
    "CREATE TABLE IF NOT EXISTS minute_samples(drive INTEGER NOT NULL, minute INTEGER NOT NULL,"
    " total INTEGER NOT NULL, available INTEGER NOT NULL, files INTEGER, files_free INTEGER,"
    " PRIMARY KEY(minute, drive)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS hour_samples(drive INTEGER NOT NULL, hour INTEGER NOT NULL,"
    " total INTEGER NOT NULL, available INTEGER NOT NULL, files INTEGER, files_free INTEGER,"
    " PRIMARY KEY(hour, drive)) WITHOUT ROWID;";
// The files (inodes) came to the samples later: a file without them gains the columns in place,
// every sample kept (those before read as not counted).
constexpr const char* kHasFiles = "SELECT COUNT(*) FROM pragma_table_info('minute_samples') WHERE name = 'files'";
constexpr const char* kAddFiles =
    "ALTER TABLE minute_samples ADD COLUMN files INTEGER;"
    "ALTER TABLE minute_samples ADD COLUMN files_free INTEGER;"
    "ALTER TABLE hour_samples ADD COLUMN files INTEGER;"
    "ALTER TABLE hour_samples ADD COLUMN files_free INTEGER;";

constexpr const char* kAddDrive = "INSERT OR IGNORE INTO drives(key) VALUES(?1)";
constexpr const char* kAddSample =
    "INSERT OR REPLACE INTO minute_samples(drive, minute, total, available, files, files_free)"
    " SELECT id, ?2, ?3, ?4, ?5, ?6 FROM drives WHERE key = ?1";
// Whole hours before the cutoff become one sample each: the mean of their minutes.
constexpr const char* kFoldHours =
    "INSERT OR IGNORE INTO hour_samples(drive, hour, total, available, files, files_free)"
    " SELECT drive, minute / 60, CAST(AVG(total) AS INTEGER), CAST(AVG(available) AS INTEGER),"
    " CAST(AVG(files) AS INTEGER), CAST(AVG(files_free) AS INTEGER)"
    " FROM minute_samples WHERE minute < ?1 * 60 GROUP BY drive, minute / 60";
constexpr const char* kDropMinutes = "DELETE FROM minute_samples WHERE minute < ?1 * 60";
constexpr const char* kDropHours = "DELETE FROM hour_samples WHERE hour < ?1";
constexpr const char* kDropDrives =
    "DELETE FROM drives WHERE id NOT IN (SELECT drive FROM minute_samples)"
    " AND id NOT IN (SELECT drive FROM hour_samples)";
// An hourly sample stands at the middle of its hour; minute samples count from the first hour not
// folded, so a minute written after its hour was folded (a clock set back) is not read twice.
constexpr const char* kReadSamples =
    "SELECT h.hour * 3600 + 1800, h.total, h.available, COALESCE(h.files, 0), COALESCE(h.files_free, 0)"
    " FROM hour_samples h JOIN drives d ON d.id = h.drive"
    " WHERE d.key = ?1 AND h.hour >= ?2"
    " UNION ALL"
    " SELECT m.minute * 60, m.total, m.available, COALESCE(m.files, 0), COALESCE(m.files_free, 0)"
    " FROM minute_samples m JOIN drives d ON d.id = m.drive"
    " WHERE d.key = ?1 AND m.minute >= ?3"
    " AND m.minute >= 60 * (SELECT COALESCE(MAX(hour) + 1, 0) FROM hour_samples)"
    " ORDER BY 1";

std::int64_t FloorDivide(std::int64_t value, std::int64_t by) {
  return value / by - ((value % by != 0 && value < 0) ? 1 : 0);
}

std::int64_t CeilDivide(std::int64_t value, std::int64_t by) { return -FloorDivide(-value, by); }

std::int64_t Stored(std::uint64_t bytes) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(INT64_MAX)));
}

SqlResult RunWith(sqlite3* db, const char* sql, std::initializer_list<std::int64_t> values) {
  SqlResult result;
  const Statement statement = Prepare(db, sql, result);
  if (!result.Ok()) return result;
  int index = 1;
  for (const std::int64_t value : values) BindInteger(statement.get(), index++, value);
  return ResultOf(db, sqlite3_step(statement.get()));
}

// A write transaction that is rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db) : db_(db), begun_(Execute(db, "BEGIN IMMEDIATE")) {}
  ~WriteTransaction() {
    if (begun_.Ok() && !done_) Execute(db_, "ROLLBACK");
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  const SqlResult& Begun() const { return begun_; }
  SqlResult Commit() {
    SqlResult result = Execute(db_, "COMMIT");
    done_ = result.Ok();
    return result;
  }

 private:
  sqlite3* db_;
  SqlResult begun_;
  bool done_ = false;
};

// Copies of damaged files kept within one second before moving another aside is given up.
constexpr int kMostAsideCopies = 1000;

// Renames from to to where nothing is at to; false (errno EEXIST) where something is.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  // A file system that cannot rename without replacing: a new link to a name taken fails instead.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  return ::unlink(from.c_str()) == 0;
}

// Gives a file made before the files (inodes) were kept their columns, once, in one transaction.
SqlResult AddFilesColumns(sqlite3* db) {
  WriteTransaction transaction(db);
  if (!transaction.Begun().Ok()) return transaction.Begun();
  SqlResult result;
  bool has = false;
  {
    const Statement count = Prepare(db, kHasFiles, result);
    if (!result.Ok()) return result;
    has = sqlite3_step(count.get()) == SQLITE_ROW && sqlite3_column_int64(count.get(), 0) > 0;
  }
  if (!has) result = Execute(db, kAddFiles);
  return result.Ok() ? transaction.Commit() : result;
}

std::string UtcStamp(std::int64_t time) {
  const auto seconds = static_cast<std::time_t>(time);
  std::tm parts{};
  char text[32] = "";
  if (::gmtime_r(&seconds, &parts) != nullptr) std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

}  // namespace

std::int64_t SqliteDriveHistory::SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

SqliteDriveHistory::SqliteDriveHistory(std::string folder, Clock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}

std::int64_t SqliteDriveHistory::Now() const { return clock_(); }

std::string SqliteDriveHistory::Status() const { return status_; }

std::string SqliteDriveHistory::TakeNotice() { return std::exchange(notice_, {}); }

void SqliteDriveHistory::Record(std::span<const DriveSpace> drives) {
  const std::int64_t now = clock_();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Ready()) return;
    const SqlResult result = Store(drives, now);
    if (result.Ok()) return Resume();
    if (!Handle(result)) return;
  }
}

std::vector<SpaceSample> SqliteDriveHistory::Samples(std::string_view key, std::int64_t since) {
  std::vector<SpaceSample> samples;
  struct stat status {};
  if (!db_ && ::lstat(FilePath().c_str(), &status) != 0 && errno == ENOENT) return {};  // reading makes no file
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Ready()) return {};
    samples.clear();
    const SqlResult result = Read(std::string(key), since, samples);
    if (result.Ok()) return samples;
    if (!Handle(result)) return {};
  }
  return {};
}

// Opens the database where it is not open yet; false while the history is paused.
bool SqliteDriveHistory::Ready() {
  for (int attempt = 0; attempt < 2 && !db_; ++attempt) {
    const SqlResult result = Open();
    if (!result.Ok() && !Handle(result)) return false;
  }
  return db_ != nullptr;
}

// Makes the tables and turns WAL on. Two writers opening a new file at once can meet here where
// SQLite answers "busy" without waiting (a change of journal mode, a lock it cannot wait for
// without a deadlock): tried again until the busy timeout has passed.
SqlResult SqliteDriveHistory::SetUp(sqlite3* db) {
  constexpr auto kPause = std::chrono::milliseconds(10);
  SqlResult result;
  for (int waited = 0; waited <= kBusyTimeoutMs; waited += static_cast<int>(kPause.count())) {
    result = Execute(db, kSchema);
    if (result.Ok()) result = AddFilesColumns(db);
    const int primary = result.code & 0xFF;
    if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) return result;
    std::this_thread::sleep_for(kPause);
  }
  return result;
}

SqlResult SqliteDriveHistory::Open() {
  foldedHour_ = -1;
  if (const std::string refused = PreparePrivateFolder(folder_); !refused.empty()) return {SQLITE_CANTOPEN, refused};
  const std::string path = FilePath();
  if (const std::string refused = CheckOwnFile(path); !refused.empty()) return {SQLITE_CANTOPEN, refused};
  // SQLite would make a new file readable by all (0644 less the umask); its -wal and -shm take the
  // file's mode. Where this cannot make it, SQLite's own open says why.
  const UniqueFd made(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  sqlite3* raw = nullptr;
  const int code =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  Database db(raw);
  if (code != SQLITE_OK) return ResultOf(db.get(), code);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  SqlResult result = SetUp(db.get());
  if (result.Ok()) db_ = std::move(db);
  return result;
}

SqlResult SqliteDriveHistory::Store(std::span<const DriveSpace> drives, std::int64_t now) {
  sqlite3* db = db_.get();
  WriteTransaction transaction(db);
  if (!transaction.Begun().Ok()) return transaction.Begun();
  SqlResult result;
  const Statement addDrive = Prepare(db, kAddDrive, result);
  if (!result.Ok()) return result;
  const Statement addSample = Prepare(db, kAddSample, result);
  if (!result.Ok()) return result;
  for (const DriveSpace& drive : drives) {
    BindText(addDrive.get(), 1, drive.key);
    result = ResultOf(db, sqlite3_step(addDrive.get()));
    sqlite3_reset(addDrive.get());
    if (!result.Ok()) return result;
    BindText(addSample.get(), 1, drive.key);
    BindInteger(addSample.get(), 2, FloorDivide(now, 60));
    BindInteger(addSample.get(), 3, Stored(drive.total));
    BindInteger(addSample.get(), 4, Stored(drive.available));
    BindInteger(addSample.get(), 5, Stored(drive.files));
    BindInteger(addSample.get(), 6, Stored(drive.filesFree));
    result = ResultOf(db, sqlite3_step(addSample.get()));
    sqlite3_reset(addSample.get());
    if (!result.Ok()) return result;
  }
  const std::int64_t cutoffHour = FloorDivide(now - kMinutesKeptSeconds, 3600);
  if (cutoffHour > foldedHour_) {
    result = Fold(now);
    if (!result.Ok()) return result;
  }
  result = transaction.Commit();
  if (result.Ok()) foldedHour_ = std::max(foldedHour_, cutoffHour);
  return result;
}

// Folds the minute samples of whole hours older than two days into hourly ones, and drops hourly
// samples older than 400 days; once a day also the drives with no sample left (that reads every
// sample).
SqlResult SqliteDriveHistory::Fold(std::int64_t now) {
  sqlite3* db = db_.get();
  const std::int64_t cutoffHour = FloorDivide(now - kMinutesKeptSeconds, 3600);
  SqlResult result = RunWith(db, kFoldHours, {cutoffHour});
  if (result.Ok()) result = RunWith(db, kDropMinutes, {cutoffHour});
  if (result.Ok()) result = RunWith(db, kDropHours, {FloorDivide(now - kHoursKeptSeconds, 3600)});
  if (result.Ok() && cutoffHour % 24 == 0) result = Execute(db, kDropDrives);
  return result;
}

SqlResult SqliteDriveHistory::Read(const std::string& key, std::int64_t since, std::vector<SpaceSample>& samples) {
  SqlResult result;
  const Statement read = Prepare(db_.get(), kReadSamples, result);
  if (!result.Ok()) return result;
  BindText(read.get(), 1, key);
  BindInteger(read.get(), 2, CeilDivide(since - 1800, 3600));
  BindInteger(read.get(), 3, CeilDivide(since, 60));
  int code = SQLITE_ROW;
  while ((code = sqlite3_step(read.get())) == SQLITE_ROW) {
    const auto column = [&](int index) { return sqlite3_column_int64(read.get(), index); };
    const auto count = [&](int index) { return static_cast<std::uint64_t>(std::max<sqlite3_int64>(0, column(index))); };
    samples.push_back({column(0), count(1), count(2), count(3), count(4)});
  }
  return ResultOf(db_.get(), code);
}

bool SqliteDriveHistory::Handle(const SqlResult& result) {
  if (IsDamaged(result.code)) return MoveAside();
  const int primary = result.code & 0xff;
  if (primary == SQLITE_FULL) {
    Pause("the disk holding '" + folder_ + "' is full");
  } else if (primary == SQLITE_READONLY) {
    Pause("'" + folder_ + "' cannot be written (" + result.message + ")");
  } else {
    Pause(result.message);
  }
  return false;
}

// Renames the damaged file (and its write-ahead log) with the time in the name, so that a new one
// is started and the old one is kept for whoever wants to look into it. A name already taken (a
// file damaged again within the second, by this program or another) is never written over: the
// name gets "-2", "-3", ...
bool SqliteDriveHistory::MoveAside() {
  db_.reset();
  const std::string path = FilePath();
  const std::string stamped = path + ".damaged-" + UtcStamp(clock_());
  std::string aside = stamped;
  for (int n = 2; !MoveWithoutReplacing(path, aside); ++n) {
    if (errno != EEXIST || n > kMostAsideCopies) {
      Pause("cannot move the damaged '" + path + "' aside: " + std::strerror(errno));
      return false;
    }
    aside = stamped + "-" + std::to_string(n);
  }
  MoveWithoutReplacing(path + "-wal", aside + "-wal");
  ::unlink((path + "-shm").c_str());
  notice_ = "The drive history was damaged; it was moved to '" + aside + "' and a new one was started";
  return true;
}

void SqliteDriveHistory::Pause(const std::string& reason) {
  db_.reset();
  if (status_.empty()) notice_ = "The drive history is paused: " + reason;
  status_ = "unavailable: " + reason;
}

void SqliteDriveHistory::Resume() { status_.clear(); }

}  // namespace quarvelin
