// What this device knows of the sync folder's history, kept as snapshot texts
// in the data folder, readable by this user only:
// - the base ("tickwell-sync-base.json"): the last snapshot this device
//   wrote, found current, loaded or merged. A snapshot that differs from it
//   holds work new to this device.
// - the shared state ("tickwell-sync-shared.json"): the last snapshot another
//   device wrote that this device found current, loaded or merged; both
//   devices hold it, which makes it a safe base for a merge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "context.hpp"
#include "records.hpp"

namespace tickwell::storage {

enum class SyncMark { base, shared };

// The stored text, or none when there is none or it can't be read.
std::optional<std::string> read_sync_mark_text(const Context& context, SyncMark mark);

// The stored snapshot as a workspace; none when missing or not a workspace.
std::optional<AppData> read_sync_mark(const Context& context, SyncMark mark);

// Replaces the stored text, unless it holds that text already. A failure
// only reaches standard error: a later merge then goes on an older base,
// which at worst keeps more than needed.
void remember_sync_mark(const Context& context, SyncMark mark, std::string_view snapshot_text);

}  // namespace tickwell::storage
