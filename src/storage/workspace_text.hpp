// The workspace as compact JSON text, written straight from the records: the
// answer to a load of the whole workspace, without a generic JSON value of it.
#pragma once

#include <expected>
#include <string>

#include "records.hpp"

namespace tickwell::storage {

// Byte for byte what dump_json(to_json(data)) gives: declared key order, no
// spaces, `completedAt`, `remindAt` and `repeat` null when none. Appended to `out`. Fails on text that
// is not valid UTF-8, as that does.
std::expected<void, std::string> append_workspace_json(std::string& out, const AppData& data);

}  // namespace tickwell::storage
