// load_data and save_data: the workspace between the page and the database.
#include "workspace.hpp"

#include "backups.hpp"
#include "database.hpp"
#include "snapshot_refresh.hpp"
#include "sync_folder.hpp"
#include "workspace_text.hpp"

namespace tickwell::storage {
namespace {

std::expected<bool, std::string> is_initialized(sqlite3* db) {
  const std::string lead = "Could not inspect the Tickwell database: ";
  auto query = prepare_statement(db, "SELECT EXISTS(SELECT 1 FROM metadata WHERE key = 'initialized')");
  if (!query) return std::unexpected(lead + query.error());
  if (sqlite3_step(query->get()) != SQLITE_ROW) return std::unexpected(lead + sqlite_message(db));
  return sqlite3_column_int64(query->get(), 0) != 0;
}

// Above this many records a whole-workspace command reads or writes enough
// pages to fill the connection's page cache; those pages go back once it is
// done, as the program keeps no copy of the workspace between commands.
constexpr std::size_t kLargeWorkspace = 5000;

std::size_t record_count(const AppData& data) { return data.projects.size() + data.tasks.size() + data.notes.size(); }

// The same as the size of a workspace's JSON text.
constexpr std::size_t kLargeWorkspaceText = kLargeWorkspace * 200;

void release_cached_pages(sqlite3* db, const AppData& data) {
  if (record_count(data) >= kLargeWorkspace) sqlite3_db_release_memory(db);
}

// The connection a load reads from; a fresh database first stores the
// initial workspace, or is only marked as initialised without one.
std::expected<SharedConnection, std::string> open_for_load(const Context& context,
                                                          const std::optional<AppData>& initial) {
  // A disk that takes no writes any more still shows the stored workspace.
  auto db = open_database_for_reading(context);
  if (!db) return std::unexpected(std::move(db.error()));
  // Laid out by a newer version: shown as it is, nothing marked or stored.
  if (is_newer_database(db->get())) return db;

  auto initialized = is_initialized(db->get());
  if (!initialized) return std::unexpected(std::move(initialized.error()));
  if (!*initialized) {
    if (initial) {
      if (auto written = write_data(db->get(), *initial); !written) {
        return std::unexpected(std::move(written.error()));
      }
    } else if (auto marked = execute_sql(db->get(),
                                         "INSERT INTO metadata (key, value) VALUES ('initialized', '1')");
               !marked) {
      return std::unexpected("Could not initialize the Tickwell database: " + marked.error());
    }
  }
  return db;
}

}  // namespace

std::expected<AppData, std::string> load_data(const Context& context,
                                              const std::optional<AppData>& initial) {
  auto db = open_for_load(context, initial);
  if (!db) return std::unexpected(std::move(db.error()));
  // Always the stored workspace, never the initial one as passed in.
  auto data = read_data(db->get());
  if (data) release_cached_pages(db->get(), *data);
  return data;
}

std::expected<bool, std::string> load_data_json(const Context& context, const std::optional<AppData>& initial,
                                                std::string& out) {
  auto db = open_for_load(context, initial);
  if (!db) return std::unexpected(std::move(db.error()));
  const std::size_t start = out.size();
  auto written = append_stored_workspace_json(out, db->get());
  if (out.size() - start >= kLargeWorkspaceText) sqlite3_db_release_memory(db->get());
  return written;
}

std::expected<void, std::string> store_data(const Context& context, const AppData& data,
                                            std::span<const std::string> handled_requests) {
  {
    auto db = open_database(context);
    if (!db) return std::unexpected(std::move(db.error()));
    if (auto written = write_data(db->get(), data, handled_requests, /*snapshot_due=*/true); !written) {
      return std::unexpected(std::move(written.error()));
    }
    release_cached_pages(db->get(), data);
  }
  // Only after a committed save; it can't fail the save.
  run_automatic_backup(context, data);
  return {};
}

std::expected<void, std::string> save_data(const Context& context, const AppData& data,
                                           std::span<const std::string> handled_requests) {
  if (auto stored = store_data(context, data, handled_requests); !stored) return stored;
  // Side duties in this order: the automatic backup (above), then the
  // sync-snapshot refresh. Neither can fail the save.
  refresh_pending_snapshot(context, &data);
  return {};
}

}  // namespace tickwell::storage
