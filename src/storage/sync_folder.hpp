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

namespace tickwell::storage {

struct SnapshotMeta {
  std::optional<std::uint64_t> saved_at;
  std::optional<std::string> device;
};

SyncState get_sync_state(const Context& context);
std::expected<void, std::string> set_sync_folder(const Context& context,
                                                 const std::optional<std::string>& folder);
// Answers with the loaded workspace and the safety backup of the one it replaced.
std::expected<Replaced, std::string> load_sync_snapshot(const Context& context);

// Refreshes the snapshot after a save; silent whatever happens.
void write_snapshot(const Context& context, const AppData& data);
SnapshotMeta read_snapshot_meta(const std::filesystem::path& file);

// "tickwell-workspace.json" in the folder.
std::filesystem::path snapshot_path(const std::filesystem::path& folder);

// The name written into snapshots: $COMPUTERNAME, else $HOSTNAME (an empty
// value counts), else "another device".
std::string device_name();

}  // namespace tickwell::storage
