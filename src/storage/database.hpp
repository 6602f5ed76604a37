// The workspace database: where it lives, its schema, reading and replacing the workspace.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "context.hpp"
#include "records.hpp"
#include "sqlite_handle.hpp"

namespace tickwell::storage {

inline constexpr std::string_view kDatabaseFileName = "tickwell.sqlite3";

// Every change to a database laid out by a newer version is refused with this.
inline constexpr std::string_view kNewerDatabaseMessage =
    "This data was saved by a newer version of Tickwell. Update Tickwell to make changes.";

// A connection lent by the context's slot. Holding it keeps the connection
// open even when the slot moves on to a new one.
using SharedConnection = std::shared_ptr<sqlite3>;

// The context's read-write connection. The first call opens (creating when
// needed) the database in the data directory, carrying over a legacy
// installation first and bringing the schema up to date; later calls lend the
// same connection. A connection that has become unusable (its file replaced
// or removed, a transaction left open, a failing read) is closed and opened
// again. The errors are the opening's lead texts with SQLite's message.
std::expected<SharedConnection, std::string> open_database(const Context& context);

// For operations that only read. Like open_database, but when no read-write
// connection can be had (a read-only disk or folder, a full disk) it falls
// back to a read-only one, so the stored workspace can still be shown. Only
// when that fails too is the read-write open's error the result.
// A database laid out by a newer version is always lent read-only: nothing
// is run on it and nothing is written, and open_database refuses it with
// kNewerDatabaseMessage.
std::expected<SharedConnection, std::string> open_database_for_reading(const Context& context);

// Opens a database file for reading only, creating nothing beside it: without
// a write-ahead log file the file is read as it stands, so SQLite makes no log
// and no shared-memory file either. The error is "Could not open the Tickwell
// database: " with SQLite's message.
std::expected<Connection, std::string> open_database_file_read_only(const std::filesystem::path& file);

// True when the connection's file was laid out by a newer version.
bool is_newer_database(sqlite3* db);

// Whether changes may be stored: fails with kNewerDatabaseMessage when the
// database was laid out by a newer version. A database that can't be opened
// at all passes here; the change itself then reports why.
std::expected<void, std::string> ensure_writable(const Context& context);

// The whole stored workspace, lists in stored order.
std::expected<AppData, std::string> read_data(sqlite3* db);

// Replaces the stored workspace in one transaction and marks the database
// initialised. The inbox requests named in `handled_requests`, whose effect
// the workspace holds, leave the record in the same transaction, and so does
// the mark that the sync snapshot is due when `snapshot_due` is set.
std::expected<void, std::string> write_data(sqlite3* db, const AppData& data,
                                            std::span<const std::string> handled_requests = {},
                                            bool snapshot_due = false);

// Adds table.column with the definition when the table lacks it.
std::expected<void, std::string> add_missing_column(sqlite3* db, std::string_view table,
                                                    std::string_view column,
                                                    std::string_view definition);

}  // namespace tickwell::storage
