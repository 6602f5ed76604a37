// The snapshot of the workspace in a folder that a file-sync service mirrors.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "backups.hpp"
#include "context.hpp"
#include "records.hpp"
#include "sync_merge.hpp"

namespace tickwell::storage {

struct SnapshotMeta {
  std::optional<std::uint64_t> saved_at;
  std::optional<std::string> device;
};

SyncState get_sync_state(const Context& context);
std::expected<void, std::string> set_sync_folder(const Context& context,
                                                 const std::optional<std::string>& folder);

// What a merge of the sync folder brought in.
struct SyncMerge {
  AppData data;  // the stored workspace afterwards
  MergeSummary summary;
  // The device named by the first snapshot that was merged; empty when none says.
  std::string device;
  // Copies of the sync service that were merged and moved into the backups folder.
  std::uint64_t conflict_files = 0;
  // The safety backup of the workspace as it was before the merge.
  std::filesystem::path safety_backup;
};

// Merges the snapshot and every conflict copy of the sync service into the
// stored workspace, after a safety backup; stores the result, writes it as
// the new snapshot and moves the merged copies into the backups folder.
std::expected<SyncMerge, std::string> merge_sync_snapshot(const Context& context);

// Stores whether changes from other devices are merged without a click.
std::expected<void, std::string> set_sync_auto_merge(const Context& context, bool enabled);

// The merge, answering with the stored workspace and the safety backup.
std::expected<Replaced, std::string> load_sync_snapshot(const Context& context);

// Refreshes the snapshot after a save; silent whatever happens. A snapshot
// that holds work new to this device is left as it is (see SyncState).
void write_snapshot(const Context& context, const AppData& data);
SnapshotMeta read_snapshot_meta(const std::filesystem::path& file);

// "tickwell-workspace.json" in the folder.
std::filesystem::path snapshot_path(const std::filesystem::path& folder);

// The name written into snapshots: $COMPUTERNAME, else $HOSTNAME (an empty
// value counts), else "another device".
std::string device_name();

}  // namespace tickwell::storage
