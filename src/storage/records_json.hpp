// The JSON forms of the records: strict reading, writing in declared key order.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "records.hpp"
#include "workspace_change.hpp"

namespace tickwell::storage {

// Objects keep insertion order: the declared key order of each record.
using OrderedJson = nlohmann::ordered_json;
// Objects sort their keys in byte order: the snapshot file's form.
using SortedJson = nlohmann::json;

// Parses one JSON document. Fails on malformed input, trailing text (also
// after a NUL byte, which the parser alone would take for the end), invalid
// UTF-8 and on any object that carries the same key twice.
std::expected<SortedJson, std::string> parse_json_strict(std::string_view text);

// The JSON text with every escaped lone surrogate (a \uD800 to \uDFFF escape
// without its partner) turned into the escape of U+FFFD, the replacement
// character. Other programs write such escapes from text cut in half; the
// strict reader refuses them. Same length, so positions in errors stay true.
std::string with_lone_surrogates_replaced(std::string_view text);

// Typed reading with the records' rules: required keys, defaults for the
// optional ones, unknown keys ignored, no coercion between JSON types.
// The error names the offending key.
std::expected<AppData, std::string> app_data_from_json(const SortedJson& value);
std::expected<InboxEntry, std::string> inbox_entry_from_json(const SortedJson& value);
// {"projects": {"put": [...], "remove": [...], "place": [...]}, "tasks": ...,
// "notes": ...}, every part optional; records read by the workspace's rules.
std::expected<WorkspaceChange, std::string> workspace_change_from_json(const SortedJson& value);

// Every key, in declared order; an optional value that is none is written as null.
OrderedJson to_json(const Project& project);
OrderedJson to_json(const Task& task);
OrderedJson to_json(const Note& note);
OrderedJson to_json(const AppData& data);
OrderedJson to_json(const InboxEntry& entry);
// The entry's eight keys, then "request" with the key.
OrderedJson to_json(const TakenRequest& taken);
OrderedJson to_json(const SyncState& state);

// Text of a JSON value; indent < 0 gives compact output. Fails (with the
// formatter's message) on text that is not valid UTF-8.
std::expected<std::string, std::string> dump_json(const OrderedJson& value, int indent = -1);
std::expected<std::string, std::string> dump_json(const SortedJson& value, int indent = -1);

}  // namespace tickwell::storage
