// Owning handles for SQLite's C objects, and the few calls every query needs.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace tickwell::storage {

struct ConnectionCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};

using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// SQLite's message for the connection's most recent failure.
std::string sqlite_message(sqlite3* db);

// One prepared statement; the error is SQLite's message.
std::expected<Statement, std::string> prepare_statement(sqlite3* db, std::string_view sql);

// Runs SQL that returns no rows (one statement or a script); the error is SQLite's message.
std::expected<void, std::string> execute_sql(sqlite3* db, const char* sql);

// Rolls back when the connection is still inside a transaction. SQLite ends
// some failed transactions on its own; a failing rollback changes nothing more.
void rollback_if_open(sqlite3* db) noexcept;

}  // namespace tickwell::storage
