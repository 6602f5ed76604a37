/*
 * Maps a command name and its JSON arguments to a call on the storage, sync, reminder or
 * quick-capture functions, and the outcome back to an answer. The table `kCommands` ties the two
 * ends together: a dispatcher finds the row, wraps the request in `Arguments`, and calls the row's
 * function. Handlers read their arguments first and return the error text at the first bad one, so
 * a malformed request stops before it reaches storage. After a successful store or load they
 * notify the snapshot, reminder or folder-watch side where that applies. Workspace results have a
 * second path that appends them to the answer text directly.
 */
#include "commands.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "quick_capture.hpp"
#include "reminders.hpp"
#include "sync_watch.hpp"
#include "storage/backups.hpp"
#include "storage/database.hpp"
#include "storage/inbox.hpp"
#include "storage/records_json.hpp"
#include "storage/sync_folder.hpp"
#include "storage/snapshot_refresh.hpp"
#include "storage/workspace.hpp"
#include "storage/workspace_change.hpp"
#include "storage/workspace_text.hpp"
#include "bridge.hpp"

namespace tickwell {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// For `export_backup` without a path this gives: invalid argument `path` for command
// `export_backup`: missing required key.
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid argument `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// The second half is the JSON library's own type name, so a 5 where text belongs reads "expected a
// string, got number".
std::string wrong_type(std::string_view expected, const Json& value) {
  return "expected " + std::string(expected) + ", got " + value.type_name();
}

// The arguments of one request, read key by key with the command's name at hand
// for the error text.
struct Arguments {
  // Both members only refer to the request, so an `Arguments` must not outlive the name and the
  // JSON object it was built from.
  std::string_view command;
  const Json& object;

  // Absent and null are the same: not given.
  const Json* find(std::string_view key) const {
    // The returned pointer leads into `object` itself; nothing is copied. The dispatchers make
    // sure `object` really is a JSON object before a handler gets here.
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
  }

  // Three results to tell apart: an error for a wrong type, an empty optional for a key not given,
  // and the text. An empty string counts as given.
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const {
    const Json* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) return std::unexpected(argument_error(command, key, wrong_type("a string", *value)));
    return value->get<std::string>();
  }

  // Builds on `optional_text`, so a null value is reported as a missing key, while a wrong type
  // keeps its own message.
  std::expected<std::string, std::string> required_text(std::string_view key) const {
    auto text = optional_text(key);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::unexpected(argument_error(command, key, "missing required key"));
    return std::move(**text);
  }

  // Absent reads as false. A caller that must tell "not given" from false has to ask `find` first,
  // as `set_reminder_settings` does. Nothing is converted: 1 or "true" is refused.
  std::expected<bool, std::string> flag(std::string_view key) const {
    const Json* value = find(key);
    if (value == nullptr) return false;
    if (!value->is_boolean()) return std::unexpected(argument_error(command, key, wrong_type("a boolean", *value)));
    return value->get<bool>();
  }

  // An absent key gives an empty list, and one wrong item refuses the whole list instead of being
  // skipped.
  std::expected<std::vector<std::string>, std::string> text_list(std::string_view key) const {
    const Json* value = find(key);
    std::vector<std::string> texts;
    if (value == nullptr) return texts;
    if (!value->is_array()) return std::unexpected(argument_error(command, key, wrong_type("a list of strings", *value)));
    for (const Json& item : *value) {
      // The message names the type of the offending item, not of the list: ["a", 5] reads
      // "expected a list of strings, got number".
      if (!item.is_string()) return std::unexpected(argument_error(command, key, wrong_type("a list of strings", item)));
      texts.push_back(item.get<std::string>());
    }
    return texts;
  }

  // Checks only that the value is an object; what is inside is up to `app_data_from_json`, whose
  // error is wrapped here so that it names the command and key too.
  std::expected<std::optional<storage::AppData>, std::string> optional_app_data(std::string_view key) const {
    const Json* value = find(key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_object()) return std::unexpected(argument_error(command, key, wrong_type("a workspace object", *value)));
    auto data = storage::app_data_from_json(*value);
    if (!data) return std::unexpected(argument_error(command, key, data.error()));
    return std::move(*data);
  }

  std::expected<storage::WorkspaceChange, std::string> required_change(std::string_view key) const {
    const Json* value = find(key);
    if (value == nullptr) return std::unexpected(argument_error(command, key, "missing required key"));
    if (!value->is_object()) return std::unexpected(argument_error(command, key, wrong_type("a change object", *value)));
    auto change = storage::workspace_change_from_json(*value);
    if (!change) return std::unexpected(argument_error(command, key, change.error()));
    return std::move(*change);
  }

  std::expected<storage::AppData, std::string> required_app_data(std::string_view key) const {
    auto data = optional_app_data(key);
    if (!data) return std::unexpected(data.error());
    if (!*data) return std::unexpected(argument_error(command, key, "missing required key"));
    return std::move(**data);
  }
};

// Turns a command's outcome into the answer: its JSON value, or null when it has none.
CommandAnswer answer(const std::expected<void, std::string>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  // A null result is still a success; a failure travels in the error side of `CommandAnswer`.
  return OrderedJson(nullptr);
}

// For results that `storage::to_json` has an overload for. The plain overloads of `answer` win
// over this template when both fit, which is how outcomes without a value and whole workspaces get
// their own handling.
template <typename T>
CommandAnswer answer(const std::expected<T, std::string>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  return storage::to_json(*outcome);
}

// A command whose result is a whole workspace. A replacement (an import, a
// snapshot load) also names "safetyBackup": the file holding the workspace it
// replaced, which the page can restore to undo it.
struct WorkspaceResult {
  storage::AppData data;
  std::optional<std::filesystem::path> safety_backup;
};
using WorkspaceOutcome = std::expected<WorkspaceResult, std::string>;

// Brings imports and snapshot loads to the same type as `load_workspace`, so that all three can
// stand in the table's workspace column.
WorkspaceOutcome replaced(std::expected<storage::Replaced, std::string> outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return WorkspaceResult{std::move(outcome->data), std::move(outcome->safety_backup)};
}

CommandAnswer answer(const WorkspaceOutcome& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  OrderedJson result = storage::to_json(outcome->data);
  // Added after the workspace's own keys, and ordered JSON keeps it last. `dispatch_command_text`
  // puts the key in the same place when it writes the text by hand.
  if (outcome->safety_backup) result["safetyBackup"] = outcome->safety_backup->string();
  return result;
}

// After a committed change: the worker refreshes the snapshot soon, or, with
// no worker to wait for, it is refreshed now.
void snapshot_due(const App& app) {
  if (app.snapshot_due) {
    app.snapshot_due();
  } else {
    storage::refresh_pending_snapshot(app.storage);
  }
}

// After tasks were stored: their reminders may have moved.
void reminders_changed(const App& app) {
  // The hook may be unset; then there is nothing to tell and the command goes on as usual.
  if (app.reminders_changed) app.reminders_changed();
}

// Passes the outcome on unchanged. A failed one leaves the reminders alone, as no new workspace
// came of it.
WorkspaceOutcome with_reminders_rearmed(const App& app, WorkspaceOutcome outcome) {
  if (outcome) reminders_changed(app);
  return outcome;
}

// "initialData" may be missing; storage then gets an empty optional. Since a load replaces
// nothing, the result carries no safety backup and the answer has no such key.
WorkspaceOutcome load_workspace(const App& app, const Arguments& args) {
  auto initial = args.optional_app_data("initialData");
  if (!initial) return std::unexpected(initial.error());
  auto data = storage::load_data(app.storage, *initial);
  if (!data) return std::unexpected(std::move(data.error()));
  reminders_changed(app);
  return WorkspaceResult{std::move(*data), std::nullopt};
}

CommandAnswer load_data(const App& app, const Arguments& args) { return answer(load_workspace(app, args)); }

// load_data's answer text, written straight from the stored rows.
std::string load_data_text(const App& app, const Arguments& args) {
  auto initial = args.optional_app_data("initialData");
  if (!initial) return encode_bridge_answer(std::unexpected(initial.error()));
  // Opens the envelope that the last brace below closes. Each failure in between returns a freshly
  // encoded error instead, so a half-written text is never sent.
  std::string text = "{\"ok\":";
  auto written = storage::load_data_json(app.storage, *initial, text);
  // There are two ways to fail: the outer result says the load itself failed, the inner false that
  // its rows could not be written as JSON. The reminders are notified between the two checks,
  // because by then the load has succeeded.
  if (!written) return encode_bridge_answer(std::unexpected(std::move(written.error())));
  reminders_changed(app);
  if (!*written) return encode_bridge_answer(std::unexpected(std::string("the answer could not be encoded as JSON")));
  text += '}';
  return text;
}

// "inboxRequests", optional: the keys of taken inbox requests whose effect
// "data" holds; their records leave with this save.
CommandAnswer store_workspace(const App& app, const storage::AppData& data,
                              std::span<const std::string> handled_requests) {
  // Data and handled keys go to storage in one call, so this function never has one stored and the
  // other still to do. The two notifications below depend on its success.
  auto stored = storage::store_data(app.storage, data, handled_requests);
  if (stored) snapshot_due(app);
  if (stored) reminders_changed(app);
  return answer(stored);
}

// Both arguments are read before anything is stored: a malformed "inboxRequests" stops the save
// even when "data" is fine.
CommandAnswer save_data(const App& app, const Arguments& args) {
  auto data = args.required_app_data("data");
  if (!data) return std::unexpected(data.error());
  auto handled = args.text_list("inboxRequests");
  if (!handled) return std::unexpected(handled.error());
  return store_workspace(app, *data, *handled);
}

// "changes": what changed since the stored workspace, by record; the stored
// rows it doesn't name stay as they are. "inboxRequests" as for save_data.
CommandAnswer save_changes(const App& app, const Arguments& args) {
  auto change = args.required_change("changes");
  if (!change) return std::unexpected(change.error());
  auto handled = args.text_list("inboxRequests");
  if (!handled) return std::unexpected(handled.error());
  // Called even for an empty change, because the request may still carry handled inbox keys.
  auto stored = storage::save_changes(app.storage, *change, *handled);
  // With empty "changes" and one inbox key, the call above still runs, but neither the snapshot
  // nor the reminders are notified, as no workspace record was changed.
  if (stored && !change->empty()) snapshot_due(app);
  if (stored && !change->empty()) reminders_changed(app);
  return answer(stored);
}

// The list of requests on record, each with its key under "request". Asked
// with "countRefused": true, the answer is {"entries": that list, "refused":
// the number of request files that stay waiting because they can't be read}.
CommandAnswer take_inbox_entries(const App& app, const Arguments& args) {
  auto count_refused = args.flag("countRefused");
  if (!count_refused) return std::unexpected(count_refused.error());
  // Comes after the flag has been checked, so a request with a bad "countRefused" is turned down
  // before any entry is taken.
  auto take = storage::take_inbox_entries(app.storage);
  if (!take) return std::unexpected(take.error());
  OrderedJson list = OrderedJson::array();
  for (const auto& taken : take->requests) list.push_back(storage::to_json(taken));
  // The shape of the answer depends on the flag: callers that don't ask for the count get the bare
  // array, not an object.
  if (!*count_refused) return list;
  OrderedJson counted = OrderedJson::object();
  counted["entries"] = std::move(list);
  counted["refused"] = take->refused;
  return counted;
}

CommandAnswer get_sync_state(const App& app, const Arguments&) {
  return storage::to_json(storage::get_sync_state(app.storage));
}

// A missing or null "folder" is not an error here; it reaches storage as an empty optional.
CommandAnswer set_sync_folder(const App& app, const Arguments& args) {
  auto folder = args.optional_text("folder");
  if (!folder) return std::unexpected(folder.error());
  auto outcome = storage::set_sync_folder(app.storage, *folder);
  // The watcher is handed only `app`, not the folder, so the setting has to be stored first. If
  // storing fails, the watch is left as it was.
  if (outcome) watch_sync_folder(app);
  return answer(outcome);
}

// Kept apart from `load_sync_snapshot` so that `dispatch_command_text` can get at the records
// before they become a JSON value.
WorkspaceOutcome load_snapshot_workspace(const App& app, const Arguments&) {
  return with_reminders_rearmed(app, replaced(storage::load_sync_snapshot(app.storage)));
}

CommandAnswer load_sync_snapshot(const App& app, const Arguments& args) {
  return answer(load_snapshot_workspace(app, args));
}

// The nested braces build a JSON object, since each inner pair starts with a string: counts of 2,
// 1 and 0 give {"added": 2, "changed": 1, "removed": 0}.
OrderedJson counts_json(const storage::MergeCounts& counts) {
  return {{"added", counts.added}, {"changed", counts.changed}, {"removed", counts.removed}};
}

// {"data": the stored workspace, "device": who wrote the merged snapshot ("" when
// unnamed), "projects"/"tasks"/"notes": {"added", "changed", "removed"},
// "taskConflicts", "noteConflicts", "conflictFiles", "safetyBackup": the backup of
// the workspace as it was before}.
CommandAnswer merge_sync_snapshot(const App& app, const Arguments&) {
  auto merged = storage::merge_sync_snapshot(app.storage);
  if (!merged) return std::unexpected(merged.error());
  // Called directly, as the merge result is no `WorkspaceOutcome` that could pass through
  // `with_reminders_rearmed`.
  reminders_changed(app);
  OrderedJson out = OrderedJson::object();
  // The workspace sits one level down, under "data", beside the summary. That is why the command
  // has no workspace function in the table and is answered through a JSON value.
  out["data"] = storage::to_json(merged->data);
  out["device"] = merged->device;
  out["projects"] = counts_json(merged->summary.projects);
  out["tasks"] = counts_json(merged->summary.tasks);
  out["notes"] = counts_json(merged->summary.notes);
  out["taskConflicts"] = merged->summary.task_conflicts;
  out["noteConflicts"] = merged->summary.note_conflicts;
  out["conflictFiles"] = merged->conflict_files;
  out["safetyBackup"] = merged->safety_backup.string();
  return out;
}

CommandAnswer set_sync_auto_merge(const App& app, const Arguments& args) {
  // A request without "enabled" reads as false, and false is then what gets stored.
  auto enabled = args.flag("enabled");
  if (!enabled) return std::unexpected(enabled.error());
  auto outcome = storage::set_sync_auto_merge(app.storage, *enabled);
  // As with the folder, the watcher is called once the new setting is stored, and not at all when
  // storing failed.
  if (outcome) watch_sync_folder(app);
  return answer(outcome);
}

CommandAnswer backups_directory(const App& app, const Arguments&) {
  auto folder = storage::backups_dir(app.storage);
  if (!folder) return std::unexpected(folder.error());
  return OrderedJson(folder->string());
}

CommandAnswer export_backup(const App& app, const Arguments& args) {
  auto path = args.required_text("path");
  if (!path) return std::unexpected(path.error());
  return answer(storage::export_backup(app.storage, std::filesystem::path(*path)));
}

// The path is checked before the import starts. From there an error passes through both wrappers
// untouched, and a success notifies the reminders on its way out.
WorkspaceOutcome import_workspace(const App& app, const Arguments& args) {
  auto path = args.required_text("path");
  if (!path) return std::unexpected(path.error());
  return with_reminders_rearmed(app, replaced(storage::import_backup(app.storage, std::filesystem::path(*path))));
}

CommandAnswer import_backup(const App& app, const Arguments& args) { return answer(import_workspace(app, args)); }

// {"readOnly": bool, "reason": text or null}: whether changes can be stored,
// and if not, the sentence the page shows and every change is refused with.
CommandAnswer get_storage_mode(const App& app, const Arguments&) {
  // Being unable to write is the information asked for, not a failure of the command: the error
  // text becomes "reason" in a successful answer. A writable storage answers {"readOnly": false,
  // "reason": null}.
  const auto writable = storage::ensure_writable(app.storage);
  OrderedJson mode = OrderedJson::object();
  mode["readOnly"] = !writable;
  mode["reason"] = writable ? OrderedJson(nullptr) : OrderedJson(writable.error());
  return mode;
}

CommandAnswer get_quick_capture_shortcut(const App& app, const Arguments&) {
  return to_json(get_quick_capture_state(app));
}

// A missing or null "accelerator" is passed on as an empty optional rather than refused.
CommandAnswer set_quick_capture_shortcut(const App& app, const Arguments& args) {
  auto accelerator = args.optional_text("accelerator");
  if (!accelerator) return std::unexpected(accelerator.error());
  return answer(set_quick_capture_accelerator(app, *accelerator));
}

CommandAnswer open_shortcut_settings(const App& app, const Arguments&) { return answer(configure_quick_capture(app)); }

// Availability is asked for on each request and handed to `to_json` beside the settings, so the
// answer is built from both.
CommandAnswer get_reminder_settings(const App& app, const Arguments&) {
  return to_json(read_reminder_settings(app), app.notifications_available());
}

// "showReminders", "dailySummary" (booleans) and "summaryTime" ("HH:MM"), each
// optional: what is not given stays as it is.
CommandAnswer set_reminder_settings(const App& app, const Arguments& args) {
  // Collects all the given values before any is applied. With {"showReminders": true,
  // "summaryTime": 5} the bad time refuses the request, and the first setting is not changed
  // either.
  ReminderSettingsChange change;
  // Pairs each key with the field it fills. Both fields must have the same type, or the list does
  // not compile.
  for (const auto& [key, target] : {std::pair{"showReminders", &change.show_reminders},
                                    std::pair{"dailySummary", &change.daily_summary}}) {
    // Needed because `flag` reads an absent key as false: without the skip, sending only
    // "dailySummary" would also switch "showReminders" off.
    if (args.find(key) == nullptr) continue;
    auto value = args.flag(key);
    if (!value) return std::unexpected(value.error());
    *target = *value;
  }
  auto time = args.optional_text("summaryTime");
  if (!time) return std::unexpected(time.error());
  change.summary_time = std::move(*time);
  return answer(change_reminder_settings(app, change));
}

// One row of the command table. The rows are filled by position, so the order of the fields
// matters. `text` is looked at only when `workspace` is set as well, so a row that has the first
// needs the second.
struct Command {
  std::string_view name;
  // Must be set in each row: `dispatch_command` calls it without a null check.
  CommandAnswer (*run)(const App&, const Arguments&);
  // For commands whose result is a whole workspace: the workspace itself,
  // which the answer text is written from.
  WorkspaceOutcome (*workspace)(const App&, const Arguments&) = nullptr;
  bool main_thread = false;
  // For a command that writes its answer text itself.
  std::string (*text)(const App&, const Arguments&) = nullptr;
};

// The size must equal the number of rows. Too small does not compile; too large adds rows with an
// empty name and a null `run`, which a lookup of "" would find. A command that returns a whole
// workspace belongs here with its workspace function, and one that must stay on the main thread
// needs `true` in the fourth place.
constexpr std::array<Command, 18> kCommands{{
    {"load_data", load_data, load_workspace, false, load_data_text},
    {"get_storage_mode", get_storage_mode},
    {"save_data", save_data},
    {"save_changes", save_changes},
    {"take_inbox_entries", take_inbox_entries},
    {"get_sync_state", get_sync_state},
    {"set_sync_folder", set_sync_folder},
    {"load_sync_snapshot", load_sync_snapshot, load_snapshot_workspace},
    {"merge_sync_snapshot", merge_sync_snapshot},
    {"set_sync_auto_merge", set_sync_auto_merge},
    {"backups_directory", backups_directory},
    {"export_backup", export_backup},
    {"import_backup", import_backup, import_workspace},
    {"get_quick_capture_shortcut", get_quick_capture_shortcut, nullptr, true},
    {"set_quick_capture_shortcut", set_quick_capture_shortcut, nullptr, true},
    {"open_shortcut_settings", open_shortcut_settings, nullptr, true},
    {"get_reminder_settings", get_reminder_settings},
    {"set_reminder_settings", set_reminder_settings},
}};

// Compares names exactly, one row after the other. The pointer leads into the constant table, so
// it stays valid for the whole run.
const Command* find_command(std::string_view name) {
  for (const auto& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace

// For a caller that already holds the records. It shares `store_workspace` with `save_data`, so
// the snapshot and reminder notifications are the same on both ways in.
std::string save_workspace_text(const App& app, const storage::AppData& data,
                                std::span<const std::string> handled_requests) {
  return encode_bridge_answer(store_workspace(app, data, handled_requests));
}

bool is_command(std::string_view name) { return find_command(name) != nullptr; }

// An unknown name answers false; it is left to the dispatcher to refuse it.
bool needs_main_thread(std::string_view name) {
  const Command* command = find_command(name);
  return command != nullptr && command->main_thread;
}

CommandAnswer dispatch_command(const App& app, std::string_view name, const nlohmann::json& args) {
  const Command* command = find_command(name);
  // Checked before the arguments, so an unknown name with malformed arguments is reported as an
  // unknown command.
  if (command == nullptr) return std::unexpected("unknown command: " + std::string(name));
  // A request without arguments may come as null; anything else must be an object.
  static const Json kNoArguments = Json::object();
  if (!args.is_null() && !args.is_object()) {
    return std::unexpected("invalid arguments for command `" + std::string(name) + "`: " + wrong_type("an object", args));
  }
  // Both arms of the choice are existing objects of the same type, so `object` refers to one of
  // them without a copy. The empty one is static to stay alive for as long as it is referred to.
  return command->run(app, Arguments{.command = name, .object = args.is_null() ? kNoArguments : args});
}

std::string dispatch_command_text(const App& app, std::string_view name, const nlohmann::json& args) {
  const Command* command = find_command(name);
  // Unknown names, malformed arguments and commands without a workspace result all go through
  // `dispatch_command`, which keeps the refusal texts in one place.
  if (command == nullptr || command->workspace == nullptr || (!args.is_null() && !args.is_object())) {
    return encode_bridge_answer(dispatch_command(app, name, args));
  }
  static const Json kNoArguments = Json::object();
  // `load_data` ends here. Its workspace function served only to get past the check above; the
  // text function does the load itself.
  if (command->text != nullptr) {
    return command->text(app, Arguments{.command = name, .object = args.is_null() ? kNoArguments : args});
  }
  auto workspace = command->workspace(app, Arguments{.command = name, .object = args.is_null() ? kNoArguments : args});
  if (!workspace) return encode_bridge_answer(std::unexpected(std::move(workspace.error())));
  std::string text = "{\"ok\":";
  if (!storage::append_workspace_json(text, workspace->data)) {
    return encode_bridge_answer(std::unexpected(std::string("the answer could not be encoded as JSON")));
  }
  if (workspace->safety_backup) {
    // The workspace object is still open for one more key before its brace.
    text.pop_back();
    // Encoding adds the quotes and escapes what a path may contain, such as backslashes. If it
    // fails, the text built so far is dropped for an error answer.
    auto path = storage::dump_json(nlohmann::ordered_json(workspace->safety_backup->string()));
    if (!path) return encode_bridge_answer(std::unexpected(std::string("the answer could not be encoded as JSON")));
    // Traced: {"ok":{...} loses its last brace, gains the comma, the key and a new brace, and the
    // final line closes the envelope. This relies on the workspace text ending in its own brace
    // with at least one key before it.
    text += ",\"safetyBackup\":" + *path + '}';
  }
  text += '}';
  return text;
}

}  // namespace tickwell
