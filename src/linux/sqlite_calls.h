#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

// Small owners and wrappers of SQLite's C interface for the drive history.
namespace quarvelin {

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A result code with the database's message for it.
struct SqlResult {
  int code = SQLITE_OK;
  std::string message;
  bool Ok() const { return code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW; }
};

SqlResult ResultOf(sqlite3* db, int code);
// Runs statements that return no rows the caller needs.
SqlResult Execute(sqlite3* db, const char* sql);
// Prepares one statement; an empty one on failure, with the reason in result.
Statement Prepare(sqlite3* db, const char* sql, SqlResult& result);
void BindInteger(sqlite3_stmt* statement, int index, std::int64_t value);
void BindText(sqlite3_stmt* statement, int index, const std::string& text);
// Whether the file is damaged or no database at all.
bool IsDamaged(int code);

}  // namespace quarvelin
