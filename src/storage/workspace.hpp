// The two commands that carry the workspace between the page and the database.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>

#include "context.hpp"
#include "records.hpp"

namespace tickwell::storage {

// The stored workspace; a fresh database first stores the initial workspace.
std::expected<AppData, std::string> load_data(const Context& context,
                                              const std::optional<AppData>& initial);

// load_data with the workspace appended to `out` as JSON text, as
// append_workspace_json writes it, straight from the rows. False when stored
// text is not valid UTF-8 and can't be written as JSON.
std::expected<bool, std::string> load_data_json(const Context& context, const std::optional<AppData>& initial,
                                                std::string& out);

// Stores the workspace, then keeps backups and the sync snapshot going; their
// failures never fail the save. `handled_requests` are the keys of taken inbox
// requests whose effect `data` holds: their records go with this save.
std::expected<void, std::string> save_data(const Context& context, const AppData& data,
                                           std::span<const std::string> handled_requests = {});

// save_data without the snapshot write: the committed save leaves the
// snapshot marked as due, for refresh_pending_snapshot to write later.
std::expected<void, std::string> store_data(const Context& context, const AppData& data,
                                            std::span<const std::string> handled_requests = {});

}  // namespace tickwell::storage
