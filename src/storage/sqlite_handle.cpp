// The small SQLite calls shared by every storage query.
#include "sqlite_handle.hpp"

#include <climits>

namespace tickwell::storage {

std::string sqlite_message(sqlite3* db) {
  const char* message = sqlite3_errmsg(db);
  return message ? message : "unknown SQLite error";
}

std::expected<Statement, std::string> prepare_statement(sqlite3* db, std::string_view sql) {
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected(std::string("statement too long"));
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  // Takes ownership before the code is checked, so every return path finalizes the statement.
  // After a failure `raw` is null, and the handle then has nothing to finalize.
  Statement statement(raw);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_message(db));
  return statement;
}

std::expected<void, std::string> execute_sql(sqlite3* db, const char* sql) {
  char* raw_error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &raw_error);
  // The message is allocated by SQLite and must go back through sqlite3_free; the return below
  // copies it first.
  std::unique_ptr<char, decltype(&sqlite3_free)> error(raw_error, &sqlite3_free);
  if (rc != SQLITE_OK) return std::unexpected(error ? std::string(error.get()) : sqlite_message(db));
  return {};
}

void rollback_if_open(sqlite3* db) noexcept {
  // Autocommit is off only inside a transaction. If SQLite has already rolled back, it is on again
  // and no stray ROLLBACK is sent.
  if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace tickwell::storage
