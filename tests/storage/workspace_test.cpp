/*
 * Runs loading and saving of a whole workspace against a real SQLite database, together with the
 * key and value metadata kept beside it. A test builds its own TestContext, so state carries over
 * between calls within one test but not between tests. The "initialized" key ties the calls
 * together: while it is absent, a load stores the workspace it was handed, and once it is "1" that
 * argument is ignored. The JSON tests use the record-reading path as their reference, and the
 * memory test watches SQLite's page cache through a connection of its own.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "sample_data.hpp"
#include "storage/database.hpp"
#include "storage/metadata.hpp"
#include "storage/workspace.hpp"
#include "storage/workspace_text.hpp"
#include "temp_dir.hpp"

namespace tickwell::storage {
namespace {

using test::sample_workspace;
using test::TestContext;

TEST(LoadData, FreshDatabaseStoresTheInitialWorkspaceOnce) {
  TestContext t;
  auto first = load_data(t.context, sample_workspace());
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, sample_workspace());
  EXPECT_EQ(read_meta(t.context, "initialized"), "1");

  // Initialised now: a different initial workspace, even an empty one, is ignored.
  for (const AppData& other : {AppData{}, AppData{.projects = {{"p", "Other", "", "", "#000000", "t"}}, .tasks = {}, .notes = {}}}) {
    auto later = load_data(t.context, other);
    ASSERT_TRUE(later.has_value()) << later.error();
    EXPECT_EQ(*later, sample_workspace());
  }
}

// An absent initial workspace still counts as initialisation, so the empty state is final: the
// sample offered by the second load must not be stored.
TEST(LoadData, FreshDatabaseWithoutInitialDataBecomesEmptyForGood) {
  TestContext t;
  auto first = load_data(t.context, std::nullopt);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, AppData{});
  EXPECT_EQ(read_meta(t.context, "initialized"), "1");

  auto later = load_data(t.context, sample_workspace());
  ASSERT_TRUE(later.has_value()) << later.error();
  EXPECT_EQ(*later, AppData{});
}

TEST(LoadData, InvalidInitialWorkspaceFailsAndLeavesTheDatabaseFresh) {
  TestContext t;
  AppData broken = sample_workspace();
  // No project has the id "gone", so the foreign key rejects this note. The expected message shows
  // that notes[0] is the record called note-2: position and id differ in the sample.
  broken.notes[0].project_id = "gone";
  auto loaded = load_data(t.context, broken);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), "Could not save a project note: FOREIGN KEY constraint failed (in note 'note-2' \"Agenda\")");
  // The marker must not outlive a failed first load. If it did, the retry below would ignore its
  // argument and return whatever rows were there.
  EXPECT_EQ(read_meta(t.context, "initialized"), std::nullopt);

  auto retried = load_data(t.context, sample_workspace());
  ASSERT_TRUE(retried.has_value()) << retried.error();
  EXPECT_EQ(*retried, sample_workspace());
}

TEST(SaveData, StoresTheWorkspaceAndKeepsItWhenASaveFails) {
  TestContext t;
  ASSERT_TRUE(save_data(t.context, sample_workspace()).has_value());
  // The empty argument shows that a save initialises the database too. Were it still fresh, this
  // load would store and return the empty workspace instead of the sample.
  EXPECT_EQ(load_data(t.context, AppData{}).value(), sample_workspace());

  AppData broken = sample_workspace();
  broken.tasks[0].project_id = "missing";
  auto saved = save_data(t.context, broken);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "Could not save task 'Water plants': FOREIGN KEY constraint failed (in task 'task-3')");
  // The failed save must leave the earlier rows whole, including any it had already replaced
  // before reaching the bad task.
  EXPECT_EQ(load_data(t.context, std::nullopt).value(), sample_workspace());
}

TEST(Metadata, NoneForMissingKeysAndEmptyTextKept) {
  TestContext t;
  EXPECT_EQ(read_meta(t.context, "sync_folder"), std::nullopt);
  ASSERT_TRUE(write_meta(t.context, "sync_folder", "").has_value());
  // The explicit optional separates a key stored with empty text from a key that is absent. The
  // next write then replaces the value under the same key.
  EXPECT_EQ(read_meta(t.context, "sync_folder"), std::optional<std::string>(""));
  ASSERT_TRUE(write_meta(t.context, "sync_folder", "/home/me/Sync").has_value());
  EXPECT_EQ(read_meta(t.context, "sync_folder"), "/home/me/Sync");
  EXPECT_EQ(read_meta(t.context, "sync_last_seen"), std::nullopt);
}

TEST(StorageOpenFailure, EveryOperationReportsOrSwallowsIt) {
  TestContext t;
  // A plain file at this path makes creating the directory fail. The stream is a temporary, so the
  // file is closed by the end of the statement. The checks below match just the start of the
  // message, leaving the text after it open.
  std::ofstream(t.data_dir()) << "a file where the data directory should be";
  const std::string lead = "Could not create the application data directory: ";

  auto loaded = load_data(t.context, sample_workspace());
  ASSERT_FALSE(loaded.has_value());
  EXPECT_TRUE(loaded.error().starts_with(lead)) << loaded.error();

  auto saved = save_data(t.context, sample_workspace());
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().starts_with(lead)) << saved.error();

  auto written = write_meta(t.context, "sync_folder", "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error().starts_with(lead)) << written.error();

  // The result of read_meta has no room for an error, so a database that can't be opened looks the
  // same to its caller as a missing key.
  EXPECT_EQ(read_meta(t.context, "initialized"), std::nullopt);
}

TEST(LoadData, BrokenMetadataTableFailsTheInitialisedTest) {
  TestContext t;
  {
    // The inner block releases this handle before load_data runs. The replacement view has a
    // single column, x, so a query that names key can't be prepared.
    auto db = open_database(t.context);
    ASSERT_TRUE(db.has_value());
    ASSERT_TRUE(execute_sql(db->get(), "DROP TABLE metadata; CREATE VIEW metadata AS SELECT 1 AS x")
                    .has_value());
  }
  // The schema script keeps the view (IF NOT EXISTS), so the test query fails.
  auto loaded = load_data(t.context, std::nullopt);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), "Could not inspect the Tickwell database: no such column: key");
}

}  // namespace
}  // namespace tickwell::storage

namespace tickwell::storage {
namespace {

// A workspace whose texts need escapes, with every optional field both set and not.
AppData awkward_workspace() {
  AppData data = test::sample_workspace();
  // The spaces after \x01 and \xa9 matter: a hex escape takes in as many hex digits as follow, so
  // "\x01c" would swallow the c of "control". The text mixes a quote, a backslash, a control byte
  // and UTF-8 characters of two and four bytes.
  data.projects[0].name = "Q\"uotes\\ and \x01 control, caf\xc3\xa9 \xf0\x9f\x98\x80";
  data.projects[1].notes = "line\nbreak\ttab";
  data.tasks[0].remind_at = "2024-02-01T09:00";
  data.tasks[0].repeat = "every 2 weeks";
  data.notes[0].body = "</script> <b>";
  return data;
}

// The load's answer text is what the records' text would be, word for word;
// a first load stores the initial workspace as load_data does.
TEST(LoadDataJson, WritesTheStoredRowsAsTheRecordsWouldBeWritten) {
  for (const AppData& stored : {AppData{}, test::sample_workspace(), awkward_workspace()}) {
    TestContext t;
    // Starting with text already in the string shows that the load appends to it and doesn't
    // overwrite it.
    std::string text = "lead:";
    auto loaded = load_data_json(t.context, stored, text);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_TRUE(*loaded);
    std::string expected = "lead:";
    ASSERT_TRUE(append_workspace_json(expected, load_data(t.context, std::nullopt).value()).has_value());
    EXPECT_EQ(text, expected);
    EXPECT_EQ(load_data(t.context, std::nullopt).value(), stored);
  }
}

TEST(LoadDataJson, FailsAsTheRecordsReadDoes) {
  struct Case {
    const char* name;
    const char* sql;
  };
  // SQLite's column affinity doesn't convert blobs, so these updates leave a value of the wrong
  // type for the reader to meet. The completion case first turns CHECK constraints off, so that
  // the text gets past them.
  const Case cases[] = {
      {"a title that is a blob", "UPDATE tasks SET title = x'41' WHERE id = 'task-2'"},
      {"completion that is text",
       "PRAGMA ignore_check_constraints = 1; UPDATE tasks SET completed = 'yes' WHERE id = 'task-1'"},
      {"a repeat rule that is a blob", "UPDATE tasks SET repeat = x'37' WHERE id = 'task-3'"},
      {"a project's colour that is a blob", "UPDATE projects SET color = x'00' WHERE id = 'project-a'"},
      {"a note's body that is a blob", "UPDATE notes SET body = x'00' WHERE id = 'note-1'"},
      {"a table gone", "PRAGMA foreign_keys = OFF; DROP TABLE notes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestContext t;
    ASSERT_TRUE(save_data(t.context, test::sample_workspace()).has_value());
    auto db = open_database(t.context);
    ASSERT_TRUE(db.has_value());
    ASSERT_TRUE(execute_sql(db->get(), c.sql).has_value());
    // The record read supplies the expected message, so the two paths must fail in the same words
    // without this test fixing what those words are.
    const auto records = load_data(t.context, std::nullopt);
    ASSERT_FALSE(records.has_value());
    std::string text;
    const auto loaded = load_data_json(t.context, std::nullopt, text);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), records.error());
  }

  // Stored text that is not UTF-8 can't be written as JSON.
  TestContext t;
  AppData bad = test::sample_workspace();
  bad.tasks[1].note = "\xff";
  ASSERT_TRUE(save_data(t.context, bad).has_value());
  std::string text;
  const auto loaded = load_data_json(t.context, std::nullopt, text);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  // Text that can't be encoded gives a successful result holding false, not an error, which lets a
  // caller tell it apart from a database failure.
  EXPECT_FALSE(*loaded);
}

}  // namespace
}  // namespace tickwell::storage

namespace tickwell::storage {
namespace {

// Returns the bytes of page cache this connection holds now. The final 0 asks SQLite not to reset
// its high-water mark.
int cache_used_bytes(sqlite3* db) {
  int used = 0, highest = 0;
  sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
  return used;
}

// After a load or a save of a large workspace the connection hands its page
// cache back; after a small one it keeps it for the next command.
TEST(WorkspaceMemory, ALargeLoadOrSaveLeavesNoPagesCached) {
  TestContext t;
  AppData large = test::sample_workspace();
  for (int i = 0; i < 6000; ++i) {
    // The copy keeps the project id of an existing task, so the foreign key holds, and the new id
    // keeps the rows distinct. Titles alone come to at least 6000 × 44 = 264,000 bytes.
    Task task = large.tasks[0];
    task.id = "many-" + std::to_string(i);
    task.title = "A task with a title of some length, number " + std::to_string(i);
    large.tasks.push_back(std::move(task));
  }
  ASSERT_TRUE(save_data(t.context, test::sample_workspace()).has_value());
  auto db = open_database(t.context);
  ASSERT_TRUE(db.has_value());
  // The baseline is what remains cached after a small save. The upper limits below mean something
  // only if load_data and save_data work through this same connection.
  const int small = cache_used_bytes(db->get());
  EXPECT_GT(small, 0);

  ASSERT_TRUE(save_data(t.context, large).has_value());
  EXPECT_LE(cache_used_bytes(db->get()), small);
  // The rows fill several hundred kilobytes of pages; reading them fills the cache.
  ASSERT_TRUE(read_data(db->get()).has_value());
  // This is the control: it proves that reading these rows does fill the cache. Without it, the
  // upper limits would also pass for a workspace too small to matter.
  EXPECT_GT(cache_used_bytes(db->get()), 4 * small);

  ASSERT_TRUE(load_data(t.context, std::nullopt).has_value());
  EXPECT_LE(cache_used_bytes(db->get()), small);
  // Fills the cache again, so the JSON load starts from a full one and not from what load_data
  // just released.
  ASSERT_TRUE(read_data(db->get()).has_value());
  std::string text;
  ASSERT_TRUE(load_data_json(t.context, std::nullopt, text).value());
  EXPECT_LE(cache_used_bytes(db->get()), small);
}

}  // namespace
}  // namespace tickwell::storage
