// The dispatcher: names, argument checks, and what reaches the page.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/app.hpp"
#include "lib/bridge.hpp"
#include "lib/commands.hpp"
#include "lib/quick_capture.hpp"
#include "storage/backups.hpp"
#include "storage/newer_database.hpp"
#include "storage/records_json.hpp"
#include "storage/workspace.hpp"
#include "storage/sample_workspace.hpp"
#include "storage/temp_dir.hpp"

namespace tickwell {
namespace {

using Json = nlohmann::json;

// Builds one project and one open task that refers to it by id. Only the title varies, so two
// workspaces made here with different titles differ in exactly one field of one task; the merge
// test relies on this when it expects one changed task.
storage::AppData sample_workspace(std::string task_title) {
  storage::AppData data;
  data.projects.push_back({.id = "project-1", .name = "Garden", .description = "", .notes = "", .color = "#2f6f6a",
                           .created_at = "2024-03-01T09:00:00.000Z"});
  data.tasks.push_back({.id = "task-1",
                        .project_id = "project-1",
                        .title = std::move(task_title),
                        .note = "",
                        .due_date = "2024-03-10",
                        .priority = "high",
                        .completed = false,
                        .created_at = "2024-03-01T09:05:00.000Z",
                        .completed_at = std::nullopt});
  return data;
}

// The workspace's JSON form as the page sends it.
Json as_page_json(const storage::AppData& data) { return Json::parse(storage::to_json(data).dump()); }

struct CommandsTest : ::testing::Test {
  // Must stay above `app`: members are initialised in the order they are declared, and `app` is
  // built from this fixture's context.
  test::TestContext fixture;
  App app{.storage = fixture.context};

  // Looks for the file without opening it, so the question itself can't create a database.
  bool database_exists() const { return std::filesystem::exists(fixture.data_dir() / "tickwell.sqlite3"); }
};

TEST(CommandNames, OnlyTheExactNames) {
  // Names are compared whole and with their letter case, so "Load_Data" and "load_data " with a
  // trailing space don't match. "app:version" is a bridge service and not a command. A new command
  // needs its name added to this list.
  for (const char* name : {"load_data", "get_storage_mode", "save_data", "take_inbox_entries", "get_sync_state",
                           "save_changes", "set_sync_folder", "load_sync_snapshot", "backups_directory", "export_backup",
                           "import_backup", "get_quick_capture_shortcut", "set_quick_capture_shortcut",
                           "open_shortcut_settings", "merge_sync_snapshot", "set_sync_auto_merge",
                           "get_reminder_settings", "set_reminder_settings"}) {
    EXPECT_TRUE(is_command(name)) << name;
  }
  for (const char* name : {"Load_Data", "LOAD_DATA", "load_data ", "loadData", "", "app:version", "save"}) {
    EXPECT_FALSE(is_command(name)) << name;
  }
}

// `name` only labels the case in a failure. `expected_error` is compared in full, so a changed
// wording in the dispatcher shows up here.
struct RefusedCase {
  const char* name;
  const char* command;
  Json args;
  std::string expected_error;
};

// Every refusal is answered before the command runs: no database appears.
TEST_F(CommandsTest, RefusesBadNamesAndArgumentsWithoutRunning) {
  // Each row is wrong in a single respect: "Save_Data" comes with a good workspace, so only its
  // letter case can be refused. A required argument gives the same text whether it is absent or
  // null. For a list with a bad element, the type named is the element's: "1-ab" followed by 2
  // gives "got number", not "got array".
  const RefusedCase cases[] = {
      {"unknown name", "drop_everything", Json::object(), "unknown command: drop_everything"},
      {"wrong letter case", "Save_Data", {{"data", as_page_json(sample_workspace("x"))}},
       "unknown command: Save_Data"},
      {"missing required workspace", "save_data", Json::object(),
       "invalid argument `data` for command `save_data`: missing required key"},
      {"null required workspace", "save_data", {{"data", nullptr}},
       "invalid argument `data` for command `save_data`: missing required key"},
      {"number for a workspace", "save_data", {{"data", 42}},
       "invalid argument `data` for command `save_data`: expected a workspace object, got number"},
      {"text for the optional workspace", "load_data", {{"initialData", "seed"}},
       "invalid argument `initialData` for command `load_data`: expected a workspace object, got string"},
      {"missing path", "export_backup", Json::object(),
       "invalid argument `path` for command `export_backup`: missing required key"},
      {"number for a path", "import_backup", {{"path", 7}},
       "invalid argument `path` for command `import_backup`: expected a string, got number"},
      {"boolean for the folder", "set_sync_folder", {{"folder", true}},
       "invalid argument `folder` for command `set_sync_folder`: expected a string, got boolean"},
      {"array for the accelerator", "set_quick_capture_shortcut", {{"accelerator", Json::array()}},
       "invalid argument `accelerator` for command `set_quick_capture_shortcut`: expected a string, got array"},
      {"text for the handled requests", "save_data",
       {{"data", as_page_json(sample_workspace("x"))}, {"inboxRequests", "1-ab"}},
       "invalid argument `inboxRequests` for command `save_data`: expected a list of strings, got string"},
      {"number among the handled requests", "save_data",
       {{"data", as_page_json(sample_workspace("x"))}, {"inboxRequests", Json::array({"1-ab", 2})}},
       "invalid argument `inboxRequests` for command `save_data`: expected a list of strings, got number"},
      {"text for the refused count flag", "take_inbox_entries", {{"countRefused", "yes"}},
       "invalid argument `countRefused` for command `take_inbox_entries`: expected a boolean, got string"},
      {"arguments not an object", "load_data", Json::array({1, 2}),
       "invalid arguments for command `load_data`: expected an object, got array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = dispatch_command(app, c.command, c.args);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), c.expected_error);
    // All rows share one fixture, so a database created by one case would still be there for the
    // ones after it. The trace label of the first failing row is therefore the one to look at.
    EXPECT_FALSE(database_exists());
  }
}

TEST_F(CommandsTest, MalformedWorkspaceIsAnArgumentErrorNamingTheKey) {
  Json data = as_page_json(sample_workspace("Weed the beds"));
  // Takes a required key out of an otherwise good workspace. The value is still an object, so it
  // passes the type check and fails while the task is read, which is why the text must name
  // "title".
  data["tasks"][0].erase("title");
  const auto answer = dispatch_command(app, "save_data", {{"data", data}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().starts_with("invalid argument `data` for command `save_data`: ")) << answer.error();
  EXPECT_NE(answer.error().find("title"), std::string::npos) << answer.error();
  EXPECT_FALSE(database_exists());
}

TEST_F(CommandsTest, AbsentAndNullOptionalArgumentsAreTheSameCall) {
  // The three calls run on the same store and must agree: an empty argument object, a null
  // optional argument, and null in place of the whole argument object.
  const auto absent = dispatch_command(app, "load_data", Json::object());
  ASSERT_TRUE(absent.has_value()) << absent.error();
  const auto null = dispatch_command(app, "load_data", {{"initialData", nullptr}});
  ASSERT_TRUE(null.has_value()) << null.error();
  EXPECT_EQ(*absent, *null);
  const auto no_arguments = dispatch_command(app, "load_data", nullptr);
  ASSERT_TRUE(no_arguments.has_value()) << no_arguments.error();
  EXPECT_EQ(*absent, *no_arguments);

  // `folder` is optional, so null is accepted here, unlike the null workspace for `save_data`,
  // which counts as missing.
  const auto folder_off = dispatch_command(app, "set_sync_folder", {{"folder", nullptr}});
  ASSERT_TRUE(folder_off.has_value()) << folder_off.error();
  EXPECT_TRUE(folder_off->is_null());
}

TEST_F(CommandsTest, WorkspaceRoundTripsThroughTheDispatcher) {
  const auto seed = sample_workspace("Weed the beds");
  // The store is still empty, so the load takes the given workspace and answers with it.
  const auto first = dispatch_command(app, "load_data", {{"initialData", as_page_json(seed)}});
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, storage::to_json(seed));

  auto changed = seed;
  // Both completion fields change together, so the saved task differs from the seed in a flag and
  // in an optional text that was empty before.
  changed.tasks[0].completed = true;
  changed.tasks[0].completed_at = "2024-03-02T10:00:00.000Z";
  const auto saved = dispatch_command(app, "save_data", {{"data", as_page_json(changed)}});
  ASSERT_TRUE(saved.has_value()) << saved.error();
  // No result means null, not an empty object.
  EXPECT_TRUE(saved->is_null());
  EXPECT_EQ(saved->dump(), "null");

  // A stored workspace wins over a new initial one.
  const auto again = dispatch_command(app, "load_data", {{"initialData", as_page_json(seed)}});
  ASSERT_TRUE(again.has_value()) << again.error();
  // The seed was offered again, yet the completed task must come back. If the initial workspace
  // were taken on every load, the save above would be lost.
  EXPECT_EQ(*again, storage::to_json(changed));
}

TEST_F(CommandsTest, StorageErrorTextsPassUnchanged) {
  const auto missing = fixture.dir.path / "no-such-export.json";
  // The expected text comes from calling storage directly, not from a literal. Storage may reword
  // its errors without a change here, but the dispatcher must not add to them or replace them.
  const auto direct = storage::import_backup(fixture.context, missing);
  ASSERT_FALSE(direct.has_value());
  const auto answer = dispatch_command(app, "import_backup", {{"path", missing.string()}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), direct.error());

  // This context has an error instead of a data directory, so the load fails before there is a
  // path to open. The same direct comparison is made for it.
  const App homeless{.storage = storage::Context{.data_dir = std::unexpected(std::string("no home folder"))}};
  const auto direct_load = storage::load_data(homeless.storage, std::nullopt);
  ASSERT_FALSE(direct_load.has_value());
  const auto load = dispatch_command(homeless, "load_data", Json::object());
  ASSERT_FALSE(load.has_value());
  EXPECT_EQ(load.error(), direct_load.error());
}

TEST_F(CommandsTest, ResultsOfTheOtherStorageCommands) {
  const auto entries = dispatch_command(app, "take_inbox_entries", Json::object());
  ASSERT_TRUE(entries.has_value()) << entries.error();
  // An inbox without requests gives an empty list, not null, so the page can loop over the answer
  // without a check.
  EXPECT_EQ(*entries, nlohmann::ordered_json::array());

  const auto state = dispatch_command(app, "get_sync_state", Json::object());
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_TRUE(state->contains("folder"));
  EXPECT_TRUE(state->at("folder").is_null());

  const auto folder = dispatch_command(app, "backups_directory", Json::object());
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_EQ(folder->get<std::string>(), (fixture.data_dir() / "backups").string());

  const auto export_path = fixture.dir.path / "export.json";
  // The export needs a stored workspace, and this load provides one. The import below then
  // replaces it with the same content, which is why one sample serves as the expected result for
  // both.
  ASSERT_TRUE(dispatch_command(app, "load_data", {{"initialData", as_page_json(sample_workspace("A"))}}));
  const auto exported = dispatch_command(app, "export_backup", {{"path", export_path.string()}});
  ASSERT_TRUE(exported.has_value()) << exported.error();
  EXPECT_TRUE(exported->is_null());
  const auto imported = dispatch_command(app, "import_backup", {{"path", export_path.string()}});
  ASSERT_TRUE(imported.has_value()) << imported.error();
  // The stored workspace, and the safety backup of the one it replaced.
  auto expected = storage::to_json(sample_workspace("A"));
  const auto backups = storage::list_backups(fixture.data_dir() / "backups");
  ASSERT_FALSE(backups.empty());
  // The backup's path is not known in advance, so it is read from the folder listing. It is
  // appended after the workspace's own keys because ordered_json compares key order as well as
  // values.
  expected["safetyBackup"] = backups.back().path.string();
  EXPECT_EQ(*imported, expected);
  EXPECT_EQ(backups.back().kind, storage::BackupKind::safety);
}

// The page sees each request with its key, in both answer forms, until a
// save names the key.
TEST_F(CommandsTest, InboxRequestsCarryTheirKeyUntilASaveNamesIt) {
  const auto inbox = fixture.data_dir() / "inbox";
  std::filesystem::create_directories(inbox);
  test::write_text(inbox / "a.json", R"({"title":"Water the roses"})");
  test::write_text(inbox / "b.json", "{\"title\":\"caf\xE9\"}");  // not UTF-8: stays, refused

  ::testing::internal::CaptureStderr();
  // Reading does not use a request up: both calls return the same entry. With `countRefused` the
  // plain list becomes an object that holds the entries and the number of refused files, here 1
  // for b.json.
  const auto plain = dispatch_command(app, "take_inbox_entries", Json::object());
  const auto counted = dispatch_command(app, "take_inbox_entries", {{"countRefused", true}});
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(plain.has_value()) << plain.error();
  ASSERT_TRUE(counted.has_value()) << counted.error();
  ASSERT_EQ(plain->size(), 1u);
  const auto& entry = plain->at(0);
  std::vector<std::string> keys;
  for (const auto& item : entry.items()) keys.push_back(item.key());
  // The names are collected into a vector so that their order is checked too. `request` is the key
  // a later save has to name.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "action", "project", "title", "note", "dueDate", "priority",
                                            "repeat", "remindAt", "source", "request"}));
  EXPECT_EQ(counted->dump(), R"({"entries":[)" + entry.dump() + R"(],"refused":1})");

  const Json handled = Json::array({entry.at("request").get<std::string>()});
  // Gives the store a workspace before the save. The save then carries the same content, so the
  // list of handled requests is the only news in it.
  ASSERT_TRUE(dispatch_command(app, "load_data", {{"initialData", as_page_json(sample_workspace("A"))}}));
  ASSERT_TRUE(dispatch_command(app, "save_data", {{"data", as_page_json(sample_workspace("A"))},
                                                  {"inboxRequests", handled}}));
  ::testing::internal::CaptureStderr();
  // With the flag set to false the answer is the plain list again, the same form as without the
  // flag. It is empty because a.json was named in the save and b.json is still refused.
  const auto after = dispatch_command(app, "take_inbox_entries", {{"countRefused", false}});
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(after.has_value()) << after.error();
  EXPECT_EQ(*after, nlohmann::ordered_json::array());
}

TEST_F(CommandsTest, QuickCaptureCommandsAnswerTheStateAndTheFailureTexts) {
  // No global-shortcut service lent: the desktop offers no way, and says so.
  const auto get = dispatch_command(app, "get_quick_capture_shortcut", Json::object());
  ASSERT_TRUE(get.has_value()) << get.error();
  // With nothing chosen yet, the default combination is reported although it is not active. The
  // reason carries the explanation, so the page must read `active` and not conclude from a present
  // accelerator that the shortcut works.
  EXPECT_EQ(get->dump(),
            R"({"accelerator":"CommandOrControl+Shift+K","active":false,"reason":"no_global_shortcuts",)"
            R"("trigger":null,"canConfigure":false})");

  // The text is checked before the desktop is asked. "Ctrl+Nope" has no known key and gives
  // "invalid_shortcut"; "Ctrl+K" is well formed and gets as far as the missing service.
  const auto invalid = dispatch_command(app, "set_quick_capture_shortcut", {{"accelerator", "Ctrl+Nope"}});
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error(), "invalid_shortcut");
  const auto refused = dispatch_command(app, "set_quick_capture_shortcut", {{"accelerator", "Ctrl+K"}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "no_global_shortcuts");
  const auto settings = dispatch_command(app, "open_shortcut_settings", Json::object());
  ASSERT_FALSE(settings.has_value());

  // Switching the shortcut off needs no desktop service, so it succeeds where setting one failed.
  // The choice is stored: the next read gives a null accelerator and also a null reason, since
  // nothing is wanted that could fail.
  const auto off = dispatch_command(app, "set_quick_capture_shortcut", {{"accelerator", nullptr}});
  ASSERT_TRUE(off.has_value()) << off.error();
  EXPECT_TRUE(off->is_null());
  const auto after = dispatch_command(app, "get_quick_capture_shortcut", Json());
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->dump(), R"({"accelerator":null,"active":false,"reason":null,"trigger":null,"canConfigure":false})");
}

TEST_F(CommandsTest, TheStorageModeTellsWhetherChangesCanBeStored) {
  const auto writable = dispatch_command(app, "get_storage_mode", nullptr);
  ASSERT_TRUE(writable.has_value()) << writable.error();
  EXPECT_EQ(writable->dump(), R"({"readOnly":false,"reason":null})");

  const test::TestContext newer;
  // A fatal assertion inside a helper only leaves the helper. This wrapper ends the test as well,
  // so nothing below runs on a half-made database. The newer store has its own directory and
  // doesn't touch the writable one checked above.
  ASSERT_NO_FATAL_FAILURE(test::make_newer_database(newer.data_dir(), sample_workspace("Weed the beds")));
  const App on_newer{.storage = newer.context};
  const auto read_only = dispatch_command(on_newer, "get_storage_mode", nullptr);
  ASSERT_TRUE(read_only.has_value()) << read_only.error();
  EXPECT_EQ(read_only->dump(), R"({"readOnly":true,"reason":"This data was saved by a newer version of Tickwell. )"
                               R"(Update Tickwell to make changes."})");
}

// The start-up read of the shortcut and the settings panel's change, on a
// database of a newer version: the first reads, the second is refused
// before the desktop's registration is touched.
TEST(QuickCaptureOnANewerDatabase, IsReadButNotChanged) {
  const test::TestContext t;
  ASSERT_NO_FATAL_FAILURE(test::make_newer_database(t.data_dir(), sample_workspace("Weed the beds")));
  // Taken before the start-up read, so the comparison at the end covers that read as well as the
  // two refused changes.
  const auto before = test::database_files(t.data_dir());
  int registered = 0;
  int cleared = 0;
  App app{.storage = t.context};
  // The hooks count calls and report success, so a registration that did happen would not show as
  // an error, only as a higher count.
  app.shortcuts.register_combination = [&](const KeyCombination&) -> std::expected<void, std::string> {
    ++registered;
    return {};
  };
  app.shortcuts.unregister_all = [&] { ++cleared; };

  register_stored_shortcut(app);
  EXPECT_EQ(registered, 1);  // the stored "Ctrl+Alt+J"
  EXPECT_EQ(effective_accelerator(app), "Ctrl+Alt+J");
  // Both ways to change the shortcut are tried: a new combination and null for off. After the loop
  // `registered` is still 1 from the start-up read and `cleared` is 0, so the old shortcut stays
  // in force.
  for (const Json& accelerator : {Json("Ctrl+Shift+Y"), Json(nullptr)}) {
    const auto answer = dispatch_command(app, "set_quick_capture_shortcut", {{"accelerator", accelerator}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "This data was saved by a newer version of Tickwell. Update Tickwell to make changes.");
  }
  EXPECT_EQ(registered, 1);
  EXPECT_EQ(cleared, 0);
  EXPECT_EQ(effective_accelerator(app), "Ctrl+Alt+J");
  EXPECT_EQ(test::database_files(t.data_dir()), before);
}

}  // namespace
}  // namespace tickwell

namespace tickwell {
namespace {

// The merge answers with the workspace and what came in, in the page's keys.
TEST_F(CommandsTest, AMergeAnswersWithTheWorkspaceAndWhatCameIn) {
  const auto folder = fixture.dir.path / "Sync";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(dispatch_command(app, "load_data", {{"initialData", as_page_json(sample_workspace("Weed"))}}));
  ASSERT_TRUE(dispatch_command(app, "set_sync_folder", {{"folder", folder.string()}}));
  // Going through text turns the ordered form into plain JSON to which the two snapshot fields can
  // be added. The other device's copy has the same ids as the local one and differs only in the
  // task's title.
  auto theirs = Json::parse(storage::to_json(sample_workspace("Weed the beds")).dump());
  theirs["savedAt"] = 1'800'000'000;
  theirs["device"] = "laptop";
  {
    // The braces around the stream matter: its destructor flushes and closes the file before the
    // sync state is read. Without them the reader could find an empty or partial snapshot.
    std::ofstream out(folder / "tickwell-workspace.json");
    out << theirs.dump(2);
  }
  const auto state = dispatch_command(app, "get_sync_state", Json::object());
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_EQ(state->at("newToDevice"), true);
  EXPECT_EQ(state->at("autoMerge"), false);

  const auto merged = dispatch_command(app, "merge_sync_snapshot", Json::object());
  ASSERT_TRUE(merged.has_value()) << merged.error();
  EXPECT_EQ(merged->at("data"), storage::to_json(sample_workspace("Weed the beds")));
  EXPECT_EQ(merged->at("device"), "laptop");
  // Both sides have task-1, with "Weed" here and "Weed the beds" in the snapshot. That is one
  // changed task and none added or removed. The incoming title is taken, and the difference
  // doesn't count as a conflict.
  EXPECT_EQ(merged->at("tasks").dump(), R"({"added":0,"changed":1,"removed":0})");
  EXPECT_EQ(merged->at("taskConflicts"), 0);
  EXPECT_EQ(merged->at("conflictFiles"), 0);

  ASSERT_TRUE(dispatch_command(app, "set_sync_auto_merge", {{"enabled", true}}));
  EXPECT_EQ(dispatch_command(app, "get_sync_state", Json::object())->at("autoMerge"), true);
  // The flag must be a real boolean; the text "yes" is refused and not read as true.
  EXPECT_FALSE(dispatch_command(app, "set_sync_auto_merge", {{"enabled", "yes"}}));
}

// Answers that are whole workspaces are written straight from the records:
// the text must be the one the generic path gives, byte for byte.
TEST_F(CommandsTest, WorkspaceAnswerTextsMatchTheGenericEncoding) {
  // The title mixes a tab, quotes, a backslash, a control character and letters outside ASCII, so
  // a writer that escapes any of them differently from nlohmann gives another text.
  storage::AppData data = sample_workspace("Tab\there \"quoted\" \\ \x01 é ✓");
  data.tasks.push_back(data.tasks.front());
  // The copy needs an id of its own. Its optional fields are then filled while the first task
  // leaves most of them empty, so both the null and the text form of these fields are written.
  data.tasks.back().id = "task-2";
  data.tasks.back().completed = true;
  data.tasks.back().completed_at = "2024-03-02T00:00:00.000Z";
  data.tasks.back().remind_at = "2024-03-01T08:30";
  data.tasks.back().repeat = "every 2 weeks \"\t";
  data.tasks.front().repeat = "weekdays";
  data.notes.push_back({"note-1", "project-1", "Line\nbreak", "body\r\n", "c", "u"});
  const Json args = {{"initialData", as_page_json(data)}};
  // This call has to come first, because it stores the workspace. The generic call below passes no
  // initial data and reads the stored one, so both texts describe the same records.
  const std::string text = dispatch_command_text(app, "load_data", args);
  EXPECT_EQ(text, encode_bridge_answer(dispatch_command(app, "load_data", Json::object())));
  EXPECT_EQ(Json::parse(text).at("ok"), as_page_json(data));

  // Errors and the other commands go the generic way.
  EXPECT_EQ(dispatch_command_text(app, "import_backup", Json::object()),
            encode_bridge_answer(dispatch_command(app, "import_backup", Json::object())));
  // A save has no workspace in its answer, so the text is the plain null envelope.
  EXPECT_EQ(dispatch_command_text(app, "save_data", {{"data", as_page_json(data)}}), R"({"ok":null})");
  EXPECT_EQ(dispatch_command_text(app, "nope", nullptr), R"({"error":"unknown command: nope"})");
}

TEST_F(CommandsTest, SaveChangesStoresTheChangeAndRefusesWithOneLine) {
  ASSERT_TRUE(dispatch_command(app, "save_data", {{"data", as_page_json(sample_workspace("Plant"))}}));
  storage::AppData changed = sample_workspace("Plant");
  changed.tasks[0].completed = true;
  changed.tasks[0].completed_at = "2024-03-05T00:00:00.000Z";
  // A put carries the whole task record, not just the fields that changed. An empty
  // `inboxRequests` list is accepted and means that no request was handled.
  const Json change = {{"tasks", {{"put", Json::array({as_page_json(changed)["tasks"][0]})}}}};
  auto answer = dispatch_command(app, "save_changes", {{"changes", change}, {"inboxRequests", Json::array()}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->is_null());
  EXPECT_EQ(storage::load_data(app.storage, std::nullopt).value(), changed);

  // The first three rows fail at the argument check; in the third the change itself is well formed
  // and only the request list is wrong. The last one passes that check and is refused by storage,
  // because task-1 still belongs to project-1.
  const std::vector<std::pair<Json, std::string>> refusals{
      {Json::object(), "invalid argument `changes` for command `save_changes`: missing required key"},
      {{{"changes", Json::array()}},
       "invalid argument `changes` for command `save_changes`: expected a change object, got array"},
      {{{"changes", {{"tasks", {{"remove", {"task-1"}}}}}}, {"inboxRequests", "k"}},
       "invalid argument `inboxRequests` for command `save_changes`: expected a list of strings, got string"},
      {{{"changes", {{"projects", {{"remove", {"project-1"}}}}}}},
       "Could not save the changes: project 'project-1' is removed while tasks or notes of it remain"},
  };
  for (const auto& [args, error] : refusals) {
    auto refused = dispatch_command(app, "save_changes", args);
    ASSERT_FALSE(refused) << args.dump();
    EXPECT_EQ(refused.error(), error);
  }
  // The third row asked to remove task-1. That it is still stored shows that a bad second argument
  // stops the change before it is applied.
  EXPECT_EQ(storage::load_data(app.storage, std::nullopt).value(), changed);
}

TEST_F(CommandsTest, ChangesLeaveTheSnapshotToTheWorkerWhenThereIsOne) {
  int asked = 0;
  // With this hook set, a stored change calls it. The counter is captured by reference and must
  // outlive the dispatcher calls below.
  app.snapshot_due = [&asked] { ++asked; };
  ASSERT_TRUE(dispatch_command(app, "save_data", {{"data", as_page_json(sample_workspace("Plant"))}}));
  ASSERT_TRUE(dispatch_command(app, "save_changes", {{"changes", {{"tasks", {{"remove", {"task-1"}}}}}}}));
  // One call for the full save and one for the removal of task-1.
  EXPECT_EQ(asked, 2);
  // Nothing changed, nothing due.
  ASSERT_TRUE(dispatch_command(app, "save_changes", {{"changes", Json::object()}}));
  // A malformed change is refused and asks for nothing either, so the count below stays at 2 after
  // both the empty and the bad change.
  EXPECT_FALSE(dispatch_command(app, "save_changes", {{"changes", {{"tasks", {{"remove", 1}}}}}}));
  EXPECT_EQ(asked, 2);
}

TEST(CommandThreads, OnlyTheShortcutCommandsNeedTheMainThread) {
  // Together the two loops fix the split: shortcut commands must run on the main thread, while the
  // storage commands listed may run elsewhere. An unknown name gives false too, so its refusal
  // doesn't need the main thread.
  for (const char* name : {"get_quick_capture_shortcut", "set_quick_capture_shortcut", "open_shortcut_settings"}) {
    EXPECT_TRUE(needs_main_thread(name)) << name;
  }
  for (const char* name : {"load_data", "save_data", "save_changes", "import_backup", "take_inbox_entries", "nope"}) {
    EXPECT_FALSE(needs_main_thread(name)) << name;
  }
}

}  // namespace
}  // namespace tickwell
