// Reading a workspace's JSON text straight into records with simdjson, with
// no generic JSON value of the whole document in between. The strict reader
// (parse_json_strict, app_data_from_json) stays the reference: this one takes
// only documents that reader takes, reads them to the same records, and
// refuses everything else without saying why, so that the caller can hand
// the text to the strict reader for its error.
#pragma once

#include <optional>
#include <string_view>

#include <simdjson.h>

#include "records.hpp"

namespace tickwell::storage {

// True when the text has nothing on which simdjson and the strict reader
// could disagree: no byte below 0x20 other than JSON's whitespace (a NUL ends
// the strict reader's input; a raw control byte inside a string is refused by
// it) and no \u escape of a surrogate (the strict reader refuses lone ones).
bool is_plain_json_text(std::string_view text);

// A key twice in any object, at any depth: the strict reader refuses such a
// document.
bool has_duplicate_keys(simdjson::dom::element value);

// The workspace object's records by app_data_from_json's rules, or none where
// that reader would fail. Duplicate keys must have been ruled out already.
std::optional<AppData> read_workspace_element(simdjson::dom::element value);

}  // namespace tickwell::storage
