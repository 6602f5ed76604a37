// The workspace as compact JSON text, written straight from the records: the
// answer to a load of the whole workspace, without a generic JSON value of it.
#pragma once

#include <expected>
#include <string>

#include "records.hpp"
#include "sqlite_handle.hpp"

namespace tickwell::storage {

// Byte for byte what dump_json(to_json(data)) gives: declared key order, no
// spaces, `completedAt`, `remindAt` and `repeat` null when none. Appended to `out`. Fails on text that
// is not valid UTF-8, as that does.
std::expected<void, std::string> append_workspace_json(std::string& out, const AppData& data);

// The stored workspace as append_workspace_json writes it for read_data's
// records, written straight from the rows with no records in between: a large
// load then costs about what stepping the rows does. Fails as read_data does,
// with its texts. False when stored text is not valid UTF-8, where
// append_workspace_json fails: the text can't be JSON.
std::expected<bool, std::string> append_stored_workspace_json(std::string& out, sqlite3* db);

}  // namespace tickwell::storage
