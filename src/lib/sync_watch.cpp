#include "sync_watch.hpp"

#include "storage/metadata.hpp"
#include "storage/records_json.hpp"
#include "storage/sync_folder.hpp"

namespace tickwell {
namespace {

void report_if_waiting(const App& app) {
  const storage::SyncState state = storage::get_sync_state(app.storage);
  if (!state.auto_merge || !(state.new_to_device || state.conflict_files > 0)) return;
  app.emit(kSyncWaitingEvent, nlohmann::json::parse(storage::to_json(state).dump()));
}

}  // namespace

void watch_sync_folder(const App& app) {
  // Two settings only: the whole state compares the snapshot with the workspace.
  const auto folder = storage::read_meta(app.storage, "sync_folder");
  if (!folder || folder->empty() || storage::read_meta(app.storage, "sync_auto_merge") != "1") {
    app.watch_folder("", {});
    return;
  }
  app.watch_folder(*folder, [&app] { report_if_waiting(app); });
  // What arrived while nobody watched (before start, or with the setting off).
  report_if_waiting(app);
}

}  // namespace tickwell
