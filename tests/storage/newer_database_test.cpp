// A database laid out by a newer version: read as it is, every change
// refused with one sentence, and not one byte of the file changed.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "storage/backups.hpp"
#include "storage/database.hpp"
#include "storage/database_schema.hpp"
#include "storage/inbox.hpp"
#include "storage/metadata.hpp"
#include "storage/newer_database.hpp"
#include "storage/records_json.hpp"
#include "storage/sample_workspace.hpp"
#include "storage/sync_folder.hpp"
#include "storage/temp_dir.hpp"
#include "storage/workspace.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;
using test::database_files;
using test::names_in;
using test::read_text;
using test::small_workspace;
using test::write_text;

// Held as a std::string so that std::unexpected(kRefusal) has the error type of the storage
// results and is compared as a whole sentence.
const std::string kRefusal(kNewerDatabaseMessage);

// Has to differ from small_workspace(): the tests can tell that a refused save or import got
// through only because this project would then be read back.
AppData other_workspace() {
  AppData data;
  data.projects.push_back({.id = "p9", .name = "Elsewhere", .description = "", .notes = "",
                           .color = "#123456", .created_at = "2024-05-01T00:00:00.000Z"});
  return data;
}

// Each test starts from a finished newer file and the state it had on disk in `before`, which
// later comparisons are made against.
struct NewerDatabaseTest : ::testing::Test {
  test::TestContext t;
  // Built from t, so it has to stay declared below it; members are initialized in the order of
  // their declaration.
  fs::path sync = t.dir.path / "Sync";
  test::DatabaseFiles before;

  void SetUp() override {
    fs::create_directory(sync);
    // An ASSERT inside the helper returns from the helper only. The wrapper makes SetUp stop as
    // well, so that no test runs on a half-made database.
    ASSERT_NO_FATAL_FAILURE(test::make_newer_database(t.data_dir(), small_workspace(), sync.string()));
    before = database_files(t.data_dir());
    // With both companion files absent at the start, a read that leaves either behind makes a
    // later comparison with `before` fail.
    ASSERT_FALSE(before.log);
    ASSERT_FALSE(before.shared_memory);
  }

  // Lets go of the connection the context keeps, as the end of the program would.
  void close_connection() { t.context.database = new_database_slot(); }
};

TEST_F(NewerDatabaseTest, ItsWorkspaceAndSettingsAreReadWithoutChangingTheFile) {
  // An initial workspace is ignored: the file is not fresh, and is never marked.
  auto loaded = load_data(t.context, other_workspace());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, small_workspace());
  // Comparing an expected with a plain value is true only when it holds one, so this checks
  // success and contents at once.
  EXPECT_EQ(load_data(t.context, std::nullopt), small_workspace());
  EXPECT_EQ(read_meta(t.context, "quick_capture_shortcut"), "Ctrl+Alt+J");
  EXPECT_EQ(get_sync_state(t.context).folder, sync.string());
  // An export only reads the database.
  const fs::path exported = t.dir.path / "export.json";
  ASSERT_TRUE(export_backup(t.context, exported));
  // Read back and compared as records, so the check doesn't depend on how the export is laid out.
  auto document = parse_json_strict(read_text(exported));
  ASSERT_TRUE(document);
  EXPECT_EQ(app_data_from_json(*document), small_workspace());

  // The comparison covers the two companion files too, so the connection still open here must not
  // have created them.
  EXPECT_EQ(database_files(t.data_dir()), before);  // while the connection is kept
  close_connection();
  // Compared again because closing is a moment at which SQLite may write: the last connection to a
  // database in WAL mode normally folds the log in.
  EXPECT_EQ(database_files(t.data_dir()), before);
}

// Import file, snapshot, second folder and inbox request are all put in place first, so that the
// refusals can't be blamed on something absent.
TEST_F(NewerDatabaseTest, EveryChangeIsRefusedWithTheSameSentence) {
  const fs::path import_file = t.dir.path / "import.json";
  write_text(import_file, *dump_json(to_json(other_workspace()), 2));
  write_text(sync / "tickwell-workspace.json", *dump_json(to_json(other_workspace()), 2));
  const std::string snapshot_before = read_text(sync / "tickwell-workspace.json");
  const fs::path other_folder = t.dir.path / "Other";
  fs::create_directory(other_folder);
  fs::create_directories(t.data_dir() / "inbox");
  write_text(t.data_dir() / "inbox" / "request.json", R"({"title":"Waits"})");
  const auto backups_before = names_in(t.data_dir() / "backups");

  struct Case {
    const char* name;
    std::function<std::expected<void, std::string>()> change;
  };
  // The operations return different value types. Dropping the value and passing on the error lets
  // them share the one signature in Case.
  const auto ignore_value = [](auto result) -> std::expected<void, std::string> {
    if (!result) return std::unexpected(result.error());
    return {};
  };
  // The file "none" is not created, so its row also shows that the newer database is reported
  // ahead of an unreadable import. The last row asks for a writable connection without changing
  // anything.
  const Case cases[] = {
      {"save", [&] { return save_data(t.context, other_workspace()); }},
      {"import", [&] { return ignore_value(import_backup(t.context, import_file)); }},
      {"import of a file that isn't one", [&] { return ignore_value(import_backup(t.context, t.dir.path / "none")); }},
      {"snapshot load", [&] { return ignore_value(load_sync_snapshot(t.context)); }},
      {"choosing a sync folder", [&] { return set_sync_folder(t.context, other_folder.string()); }},
      {"turning sync off", [&] { return set_sync_folder(t.context, std::nullopt); }},
      {"taking inbox requests", [&] { return ignore_value(take_inbox_entries(t.context)); }},
      {"a setting", [&] { return write_meta(t.context, "sync_last_seen", "1"); }},
      {"a connection for writing", [&] { return ignore_value(open_database(t.context)); }},
  };
  // The rows share one context, so a refusal must also leave it in a state that refuses the next
  // change.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.change(), std::unexpected(kRefusal));
  }
  // Closed before the files are compared, so that whatever closing might write is counted too.
  close_connection();

  EXPECT_EQ(database_files(t.data_dir()), before);
  EXPECT_EQ(load_data(t.context, std::nullopt), small_workspace());
  EXPECT_EQ(get_sync_state(t.context).folder, sync.string());
  // Nothing happened around the file either: no safety backup, no snapshot
  // written, the request still waiting.
  EXPECT_EQ(names_in(t.data_dir() / "backups"), backups_before);
  EXPECT_EQ(read_text(sync / "tickwell-workspace.json"), snapshot_before);
  EXPECT_TRUE(names_in(other_folder).empty());
  EXPECT_EQ(names_in(t.data_dir() / "inbox"), std::vector<std::string>{"request.json"});
}

// A newer version that stopped without folding its log into the file leaves
// the header at the old number; the log holds the newer one.
TEST(NewerDatabaseInTheLog, IsFoundAndTheLogIsNotFoldedIn) {
  // Doesn't use the fixture, whose file has no log; here the newer version number has to be in the
  // log alone.
  test::TestContext t;
  {
    // A separate context, so its connection is closed before the later version writes and the main
    // file already holds the older number.
    const Context maker{.data_dir = t.context.data_dir};
    ASSERT_TRUE(save_data(maker, small_workspace()));
  }
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((t.data_dir() / "tickwell.sqlite3").c_str(), &raw), SQLITE_OK);
    Connection later(raw);
    // Without this, SQLite would fold the log into the main file and delete it when this last
    // connection closes, and the newer number would no longer be in the log alone.
    sqlite3_db_config(later.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_TRUE(execute_sql(later.get(), "PRAGMA wal_autocheckpoint = 0;"
                                         "CREATE TABLE labels (id TEXT PRIMARY KEY);"
                                         "PRAGMA user_version = 9;"));
  }
  const std::string main_before = read_text(t.data_dir() / "tickwell.sqlite3");
  const std::string log_before = read_text(t.data_dir() / "tickwell.sqlite3-wal");
  // Confirms the setup: with an empty log the checks below would prove nothing.
  ASSERT_FALSE(log_before.empty());

  // The main file's header still has the old number, so the refusal depends on reading the version
  // through the log.
  EXPECT_EQ(save_data(t.context, other_workspace()), std::unexpected(kRefusal));
  EXPECT_EQ(load_data(t.context, std::nullopt), small_workspace());
  // Replacing the slot lets go of the connection, the point at which the log would normally be
  // folded in.
  t.context.database = new_database_slot();

  EXPECT_EQ(read_text(t.data_dir() / "tickwell.sqlite3"), main_before);
  EXPECT_EQ(read_text(t.data_dir() / "tickwell.sqlite3-wal"), log_before);
}

// A newer version's save while this program's connection is kept: the next
// operation notices and stops writing.
TEST(NewerDatabaseInTheLog, AKeptConnectionStopsWritingOnceTheFileIsNewer) {
  test::TestContext t;
  // This save succeeds and leaves its connection in t.context, which the operations below go on
  // using.
  ASSERT_TRUE(save_data(t.context, small_workspace()));
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((t.data_dir() / "tickwell.sqlite3").c_str(), &raw), SQLITE_OK);
    Connection later(raw);
    // One above the current version, the smallest number that counts as newer.
    const std::string later_version = "PRAGMA user_version = " + std::to_string(kSchemaVersion + 1);
    ASSERT_TRUE(execute_sql(later.get(), later_version.c_str()));
  }
  // The context that could write a moment ago must refuse now, so checking the version only when
  // the connection is opened would not be enough.
  EXPECT_EQ(save_data(t.context, other_workspace()), std::unexpected(kRefusal));
  EXPECT_EQ(load_data(t.context, std::nullopt), small_workspace());
}

}  // namespace
}  // namespace tickwell::storage
