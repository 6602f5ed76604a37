// The workspace database: where it lives, its schema, reading and replacing the workspace.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "context.hpp"
#include "records.hpp"
#include "sqlite_handle.hpp"

namespace tickwell::storage {

inline constexpr std::string_view kDatabaseFileName = "tickwell.sqlite3";

// Opens (creating when needed) the database in the data directory, carrying
// over a legacy installation first and bringing the schema up to date.
std::expected<Connection, std::string> open_database(const Context& context);

// The whole stored workspace, lists in stored order.
std::expected<AppData, std::string> read_data(sqlite3* db);

// Replaces the stored workspace in one transaction and marks the database initialised.
std::expected<void, std::string> write_data(sqlite3* db, const AppData& data);

// Adds table.column with the definition when the table lacks it.
std::expected<void, std::string> add_missing_column(sqlite3* db, std::string_view table,
                                                    std::string_view column,
                                                    std::string_view definition);

}  // namespace tickwell::storage
