// Whether the snapshot in the folder already holds a workspace.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "records.hpp"
#include "records_json.hpp"

namespace tickwell::storage {

struct SnapshotCheck {
  // Its projects, tasks and notes equal the workspace's as JSON values.
  bool current = false;
  // Its `savedAt`, when that is a whole number from 0 to 2^64-1.
  std::optional<std::uint64_t> saved_at;
};

// Compares the snapshot text with the workspace. Equal means deep JSON
// equality of the three lists: each record an object with exactly the
// record's keys and equal values. A document that is not valid JSON, or holds
// a key twice in one object, is not current.
SnapshotCheck check_snapshot(std::string_view text, const AppData& data);

// A document's `savedAt` when it is a whole number from 0 to 2^64-1; a
// fraction, a negative number or a text gives none.
std::optional<std::uint64_t> saved_at_of(const SortedJson& document);

}  // namespace tickwell::storage
