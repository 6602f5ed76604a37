// Opening the database: data directory, legacy carry-over, connection settings, schema.
#include <string>
#include <system_error>
#include <vector>

#include "database.hpp"
#include "database_schema.hpp"
#include "legacy_carry_over.hpp"

namespace tickwell::storage {

std::expected<Connection, std::string> open_database(const Context& context) {
  if (!context.data_dir) return std::unexpected(context.data_dir.error());
  const std::filesystem::path& dir = *context.data_dir;

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected("Could not create the application data directory: " + ec.message());

  carry_over_legacy(dir);

  const std::string file = (dir / kDatabaseFileName).string();
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(
      file.c_str(), &raw,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection db(raw);  // closes also a handle that failed to open
  if (rc != SQLITE_OK) {
    const std::string message = db ? sqlite_message(db.get()) : sqlite3_errstr(rc);
    return std::unexpected("Could not open the Tickwell database: " + message);
  }
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), 5000);
  // A save rewrites every row in one transaction; with SQLite's default 2 MB
  // page cache a large workspace spills dirty pages into the log mid-way.
  // The cache is memory only and lives as long as this connection.
  sqlite3_exec(db.get(), "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);

  if (auto ran = execute_sql(db.get(), kSchemaScript); !ran) {
    return std::unexpected("Could not prepare the Tickwell database: " + ran.error());
  }
  if (auto added = add_missing_column(db.get(), "projects", "notes", "TEXT NOT NULL DEFAULT ''");
      !added) {
    return std::unexpected(std::move(added.error()));
  }
  return db;
}

std::expected<void, std::string> add_missing_column(sqlite3* db, std::string_view table,
                                                    std::string_view column,
                                                    std::string_view definition) {
  const std::string name(table);
  auto info = prepare_statement(db, "PRAGMA table_info(" + name + ")");
  if (!info) return std::unexpected("Could not inspect the " + name + " table: " + info.error());

  std::vector<std::string> columns;
  for (bool first = true;; first = false) {
    const int rc = sqlite3_step(info->get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      return std::unexpected((first ? "Could not read the " : "Could not decode the ") + name +
                             " columns: " + sqlite_message(db));
    }
    const auto* text = sqlite3_column_text(info->get(), 1);
    if (!text) {
      return std::unexpected("Could not decode the " + name + " columns: column name is not text");
    }
    columns.emplace_back(reinterpret_cast<const char*>(text),
                         static_cast<std::size_t>(sqlite3_column_bytes(info->get(), 1)));
  }
  for (const auto& existing : columns) {
    if (existing == column) return {};
  }

  const std::string alter =
      "ALTER TABLE " + name + " ADD COLUMN " + std::string(column) + " " + std::string(definition);
  if (auto ran = execute_sql(db, alter.c_str()); !ran) {
    return std::unexpected("Could not add " + name + "." + std::string(column) + ": " + ran.error());
  }
  return {};
}

}  // namespace tickwell::storage
