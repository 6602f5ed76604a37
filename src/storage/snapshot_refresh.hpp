// The sync snapshot follows stored changes later, not within them: a change's
// transaction marks the snapshot as due, and a refresh writes it from the
// stored rows and clears the mark. A crash in between leaves the mark, so the
// next start still refreshes the snapshot.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "context.hpp"
#include "records.hpp"
#include "sqlite_handle.hpp"

namespace tickwell::storage {

inline constexpr std::string_view kSnapshotPendingKey = "sync_snapshot_pending";

// Marks the snapshot as due; runs inside the caller's transaction.
std::expected<void, std::string> mark_snapshot_pending(sqlite3* db);

bool is_snapshot_pending(const Context& context);

// When the snapshot is due: writes it (write_snapshot, with sync on) and
// clears the mark. `stored`, when given, is the workspace as stored now and
// spares reading it back. Silent, like the snapshot write itself.
void refresh_pending_snapshot(const Context& context, const AppData* stored = nullptr);

}  // namespace tickwell::storage
