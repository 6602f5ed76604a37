// Marking the sync snapshot as due and refreshing it from the stored rows.
#include "snapshot_refresh.hpp"

#include "database.hpp"
#include "metadata.hpp"
#include "sync_folder.hpp"

namespace tickwell::storage {

std::expected<void, std::string> mark_snapshot_pending(sqlite3* db) {
  if (auto marked = execute_sql(db, "INSERT OR REPLACE INTO metadata (key, value) VALUES ('sync_snapshot_pending', '1')");
      !marked) {
    return std::unexpected("Could not mark the snapshot for a refresh: " + marked.error());
  }
  return {};
}

bool is_snapshot_pending(const Context& context) {
  return read_meta(context, kSnapshotPendingKey).has_value();
}

void refresh_pending_snapshot(const Context& context, const AppData* stored) {
  if (!is_snapshot_pending(context)) return;
  auto folder = read_meta(context, "sync_folder");
  if (folder && !folder->empty()) {
    if (stored != nullptr) {
      write_snapshot(context, *stored);
    } else {
      auto db = open_database_for_reading(context);
      if (!db) return;  // the mark stays for a later refresh
      auto data = read_data(db->get());
      db->reset();
      if (!data) return;
      write_snapshot(context, *data);
    }
  }
  // Cleared also when the write failed quietly: a folder that can't take the
  // snapshot now gets it with the next change, as without the mark.
  auto db = open_database(context);
  if (!db) return;
  (void)execute_sql(db->get(), "DELETE FROM metadata WHERE key = 'sync_snapshot_pending'");
}

}  // namespace tickwell::storage
