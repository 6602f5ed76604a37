// What this device knows of the sync folder's history, kept as snapshot texts
// in the data folder, readable by this user only:
// - the base ("tickwell-sync-base.json"): the last snapshot this device
//   wrote, found current, loaded or merged. A snapshot that differs from it
//   holds work new to this device.
// - the shared state ("tickwell-sync-shared.json"): the last snapshot another
//   device wrote that this device found current, loaded or merged; both
//   devices hold it, which makes it a safe base for a merge.
// - the origins ("tickwell-sync-origins.json"): which of this device's
//   snapshots first held each record and which last changed it, to tell a
//   record or an edit the other device never received from one it removed
//   or undid.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "context.hpp"
#include "records.hpp"
#include "sync_merge.hpp"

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

// The stored origins; empty when missing or unreadable, which makes a merge
// keep every record of this device that the other one lacks.
WriteOrigins read_write_origins(const Context& context);

// Notes `written`, which this device just wrote as its snapshot. A failure
// only reaches standard error, with the same effect as a missing file.
void remember_written(const Context& context, const AppData& written);

}  // namespace tickwell::storage
