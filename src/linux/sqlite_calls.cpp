/*
 * Pairs SQLite's return codes with their message at once, before a later call on the connection
 * can replace it.
 */
#include "linux/sqlite_calls.h"

namespace quarvelin {

SqlResult ResultOf(sqlite3* db, int code) {
  SqlResult result{code, {}};
  if (!result.Ok()) result.message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return result;
}

SqlResult Execute(sqlite3* db, const char* sql) {
  return ResultOf(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

Statement Prepare(sqlite3* db, const char* sql, SqlResult& result) {
  sqlite3_stmt* statement = nullptr;
  result = ResultOf(db, sqlite3_prepare_v2(db, sql, -1, &statement, nullptr));
  return Statement(statement);
}

void BindInteger(sqlite3_stmt* statement, int index, std::int64_t value) {
  sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(value));
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string need not outlive this
  // call.
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

bool IsDamaged(int code) {
  // Extended codes hold the primary one in the low byte: SQLITE_CORRUPT_INDEX, 779, gives 11,
  // SQLITE_CORRUPT.
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace quarvelin
