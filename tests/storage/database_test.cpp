/*
 * Exercises the storage layer on real SQLite files in temporary folders: creating the database,
 * carrying over an older installation, adding columns to older layouts, and saving and reading the
 * workspace. Tests set up a stored state, run one operation, then check what read_data returns and
 * often what plain SQL finds in the tables, so a fault that reading hides still shows. Older
 * layouts are built through a bare connection that closes before the real open. Save tests compare
 * the tables with those of a first save into an empty database.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "storage/database.hpp"
#include "storage/sqlite_handle.hpp"
#include "sample_data.hpp"
#include "temp_dir.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;
using test::sample_workspace;
using test::TestContext;

// A bare connection, without the schema script or carry-over of open_database.
Connection raw_open(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The handle goes to the Connection whatever the open returned, since SQLite can hand back a
  // handle that needs closing even after a failed open.
  return Connection(db);
}

// The function returns void because ASSERT_TRUE needs that. A failure leaves this helper alone: it
// is recorded, but the calling test goes on with its next line.
void exec(sqlite3* db, const char* sql) {
  auto ran = execute_sql(db, sql);
  ASSERT_TRUE(ran.has_value()) << sql << ": " << ran.error();
}

std::vector<std::string> query_texts(sqlite3* db, const std::string& sql) {
  auto stmt = prepare_statement(db, sql);
  EXPECT_TRUE(stmt.has_value()) << sql;
  std::vector<std::string> rows;
  if (!stmt) return rows;
  while (sqlite3_step(stmt->get()) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt->get(), 0);
    // The text is copied at once, because SQLite may free it at the next step of the statement.
    rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
  }
  return rows;
}

// Names come in the order of the table's columns, which lets the migration tests see where a
// column was added. A table that doesn't exist gives an empty list, not an error.
std::vector<std::string> column_names(sqlite3* db, const std::string& table) {
  return query_texts(db, "SELECT name FROM pragma_table_info('" + table + "')");
}

void write_file(const fs::path& path, const std::string& content) {
  // The temporary stream closes at the end of this statement, so the content has reached the file
  // before the caller's next line. Existing content is replaced, and binary mode keeps each byte
  // as given.
  std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened reads as an empty string, so a missing file fails a comparison
  // with expected content instead of stopping the test.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file under a directory with its content, to show a tree was not touched.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto name = fs::relative(entry.path(), root).string();
    // The link test comes first because is_regular_file follows links and would record the
    // target's content as if it lay in this tree.
    files[name] = entry.is_symlink() ? "link" : entry.is_regular_file() ? read_file(entry.path()) : "dir";
  }
  return files;
}

TEST(DatabaseOpen, FreshDirectoryGetsDatabaseWithSchemaAndSettings) {
  TestContext t;
  // Neither the last folder nor the two above it exist yet, so opening has to create the whole
  // chain.
  t.context.data_dir = t.dir.path / "deep" / "er" / "com.brindleway.tickwell";
  auto db = open_database(t.context);
  ASSERT_TRUE(db.has_value()) << db.error();

  EXPECT_TRUE(fs::exists(t.dir.path / "deep/er/com.brindleway.tickwell/tickwell.sqlite3"));
  // The exact list also catches leftover tables, and a new table or index must be added here. The
  // sqlite_autoindex entries are made by SQLite itself for primary keys and unique constraints
  // that aren't plain integer keys.
  EXPECT_EQ(query_texts(db->get(), "SELECT name FROM sqlite_master ORDER BY name"),
            (std::vector<std::string>{"inbox_taken", "metadata", "notes", "notes_project_id", "projects",
                                      "sqlite_autoindex_inbox_taken_1", "sqlite_autoindex_metadata_1",
                                      "sqlite_autoindex_notes_1", "sqlite_autoindex_projects_1",
                                      "sqlite_autoindex_tasks_1", "tasks", "tasks_project_id", "tasks_remind_at"}));
  // In a fresh database notes stands fourth, while a migrated one has it last, so code that reads
  // or writes projects must name its columns and not count on their order.
  EXPECT_EQ(column_names(db->get(), "projects"),
            (std::vector<std::string>{"id", "name", "description", "notes", "color", "created_at",
                                      "position"}));
  EXPECT_EQ(column_names(db->get(), "tasks"),
            (std::vector<std::string>{"id", "project_id", "title", "note", "due_date", "priority",
                                      "completed", "created_at", "completed_at", "position", "remind_at",
                                      "repeat"}));
  EXPECT_EQ(column_names(db->get(), "inbox_taken"),
            (std::vector<std::string>{"seq", "request", "entry", "file", "taken_at"}));
  // WAL mode and user_version are stored in the file, but foreign_keys and busy_timeout belong to
  // the connection and have to be set at each open. Without foreign_keys, SQLite would ignore the
  // cascades and references the save tests rely on.
  EXPECT_EQ(query_texts(db->get(), "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_EQ(query_texts(db->get(), "PRAGMA foreign_keys"), std::vector<std::string>{"1"});
  EXPECT_EQ(query_texts(db->get(), "PRAGMA busy_timeout"), std::vector<std::string>{"5000"});
  EXPECT_EQ(query_texts(db->get(), "PRAGMA user_version"), std::vector<std::string>{"2"});
  // Extended codes: a constraint failure reports its precise code.
  exec(db->get(), "INSERT INTO metadata (key, value) VALUES ('k', 'v')");
  EXPECT_FALSE(execute_sql(db->get(), "INSERT INTO metadata (key, value) VALUES ('k', 'v')"));
  EXPECT_EQ(sqlite3_extended_errcode(db->get()), SQLITE_CONSTRAINT_PRIMARYKEY);
}

TEST(DatabaseOpen, FailuresBeforeTheDatabaseCarryTheirLeadText) {
  TestContext t;
  // A regular file already has the name of the data directory, so creating the directory fails
  // before SQLite is involved.
  write_file(t.dir.path / "com.brindleway.tickwell", "a file where the directory should be");
  auto blocked = open_database(t.context);
  ASSERT_FALSE(blocked.has_value());
  EXPECT_TRUE(blocked.error().starts_with("Could not create the application data directory: "))
      << blocked.error();

  // The context holds an error where the directory should be, and opening must pass that text on
  // unchanged, without a second lead in front of it.
  Context no_dir{.data_dir = std::unexpected(std::string(
                     "Could not find the application data directory: HOME is not set"))};
  auto missing = open_database(no_dir);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "Could not find the application data directory: HOME is not set");
}

TEST(DatabaseOpen, UnreadableFileFailsWithPrepareText) {
  TestContext t;
  fs::create_directories(t.data_dir());
  // These bytes lack the SQLite header. SQLite opens a file without reading it, so the damage
  // comes to light at the first statement, and the error has the lead text for preparing the
  // database.
  write_file(t.data_dir() / "tickwell.sqlite3", std::string(4096, 'x'));
  auto db = open_database(t.context);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error(), "Could not prepare the Tickwell database: file is not a database");
}

// A legacy installation with the workspace committed only to its -wal file,
// and a backups folder holding a file, a link to a file and a subfolder.
struct LegacyInstall {
  // The folder lies beside the current data directory, under the same parent, which is where
  // opening looks for it.
  fs::path dir;

  explicit LegacyInstall(const TestContext& t) : dir(t.dir.path / "com.qwelt.tickwell") {
    TestContext legacy_context;
    legacy_context.context.data_dir = dir;
    {
      auto db = open_database(legacy_context.context);
      EXPECT_TRUE(db.has_value());
      // Keep the log on close, as a process that was killed would have left it.
      sqlite3_db_config(db->get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      // Automatic checkpoints are off as well, so the commit below stays in the log. If it moved
      // into the main file, the carry-over test would pass even when the log was left behind.
      exec(db->get(), "PRAGMA wal_autocheckpoint = 0");
      EXPECT_TRUE(write_data(db->get(), sample_workspace()).has_value());
    }
    fs::create_directories(dir / "backups" / "nested");
    write_file(dir / "backups" / "tickwell-backup-100.json", "{\"backup\":100}");
    write_file(t.dir.path / "outside.json", "{\"linked\":true}");
    // The target lies outside the legacy folder, so the test can tell a copied link from a copied
    // file: the two would hold the same text when read.
    fs::create_symlink(t.dir.path / "outside.json", dir / "backups" / "linked.json");
    write_file(dir / "backups" / "nested" / "inner.json", "{}");
  }
};

TEST(LegacyCarryOver, CopiesDatabaseLogAndBackupFilesOnce) {
  TestContext t;
  LegacyInstall legacy(t);
  // This guards the setup: without a log file the test would prove nothing about copying one.
  ASSERT_TRUE(fs::exists(legacy.dir / "tickwell.sqlite3-wal"));
  // The snapshot is taken before the first open of the current database, because that open does
  // the copying.
  const auto legacy_before = tree(legacy.dir);

  {
    auto db = open_database(t.context);
    ASSERT_TRUE(db.has_value()) << db.error();
    // The workspace lived in the log: it arrives only if the -wal came along.
    auto data = read_data(db->get());
    ASSERT_TRUE(data.has_value()) << data.error();
    EXPECT_EQ(*data, sample_workspace());
  }
  const fs::path backups = t.data_dir() / "backups";
  EXPECT_EQ(read_file(backups / "tickwell-backup-100.json"), "{\"backup\":100}");
  EXPECT_EQ(read_file(backups / "linked.json"), "{\"linked\":true}");
  // The link arrives as a plain file with the target's content, so the copy doesn't depend on a
  // file outside the backups folder. The subfolder beside it is left out.
  EXPECT_FALSE(fs::is_symlink(backups / "linked.json"));
  EXPECT_FALSE(fs::exists(backups / "nested"));
  EXPECT_FALSE(fs::exists(t.data_dir() / "tickwell.sqlite3.carry-over"));
  // The source is compared by name and content, log included, so a carry-over that moved files or
  // wrote the log back into the old database would fail here.
  EXPECT_EQ(tree(legacy.dir), legacy_before);

  // Second start: the database exists now, so nothing more is copied.
  write_file(legacy.dir / "backups" / "tickwell-backup-200.json", "{}");
  ASSERT_TRUE(open_database(t.context).has_value());
  EXPECT_FALSE(fs::exists(backups / "tickwell-backup-200.json"));
}

TEST(LegacyCarryOver, ExistingDatabaseBlocksTheCopy) {
  TestContext t;
  // The order matters: the current database must exist before the legacy folder does, or this
  // first open would carry the legacy workspace over.
  ASSERT_TRUE(open_database(t.context).has_value());  // an empty current database
  LegacyInstall legacy(t);

  auto db = open_database(t.context);
  ASSERT_TRUE(db.has_value()) << db.error();
  EXPECT_EQ(read_data(db->get()).value(), AppData{});
  // Backups go along with the database or not at all, so the existing database keeps them out too.
  EXPECT_FALSE(fs::exists(t.data_dir() / "backups"));
}

TEST(LegacyCarryOver, LegacyWithoutDatabaseOrBrokenCopyLeavesAFreshDatabase) {
  TestContext t;
  const fs::path legacy = t.dir.path / "com.qwelt.tickwell";
  fs::create_directories(legacy / "backups");
  write_file(legacy / "backups" / "tickwell-backup-1.json", "{}");
  ASSERT_TRUE(open_database(t.context).has_value());
  EXPECT_FALSE(fs::exists(t.data_dir() / "backups"));  // no legacy database: nothing at all

  // A legacy "database" that can't be copied as a file: no partial file is left behind.
  TestContext u;
  // A directory with the database's name passes a plain existence check but can't be copied as a
  // file, which forces the copy to fail partway through opening.
  fs::create_directories(u.dir.path / "com.qwelt.tickwell" / "tickwell.sqlite3");
  // A failed carry-over isn't reported to the caller: opening still succeeds and gives an empty
  // workspace.
  auto db = open_database(u.context);
  ASSERT_TRUE(db.has_value()) << db.error();
  EXPECT_EQ(read_data(db->get()).value(), AppData{});
  EXPECT_FALSE(fs::exists(u.data_dir() / "tickwell.sqlite3.carry-over"));
}

TEST(ColumnMigration, AddsProjectNotesToAnOlderDatabaseOnce) {
  TestContext t;
  fs::create_directories(t.data_dir());
  {
    auto old = raw_open(t.data_dir() / "tickwell.sqlite3");
    // This layout has no notes column and sets no user_version, which SQLite then reports as 0.
    // The bare connection closes at the end of the block, before the real open works on the same
    // file.
    exec(old.get(),
         "CREATE TABLE projects (id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL "
         "DEFAULT '', color TEXT NOT NULL, created_at TEXT NOT NULL, position INTEGER NOT NULL);"
         "INSERT INTO projects VALUES ('p1', 'Old', 'd', '#000000', 't', 0);");
  }
  {
    auto db = open_database(t.context);
    ASSERT_TRUE(db.has_value()) << db.error();
    // SQLite adds a new column after the existing ones, so notes comes seventh here.
    EXPECT_EQ(column_names(db->get(), "projects"),
              (std::vector<std::string>{"id", "name", "description", "color", "created_at",
                                        "position", "notes"}));
    auto data = read_data(db->get());
    ASSERT_TRUE(data.has_value()) << data.error();
    ASSERT_EQ(data->projects.size(), 1u);
    // The fourth field, notes, is empty through the column's default, and the color still lands in
    // its own field although the stored order differs.
    EXPECT_EQ(data->projects[0], (Project{"p1", "Old", "d", "", "#000000", "t"}));
    // A file from before schema versions (0) is brought to this program's.
    EXPECT_EQ(query_texts(db->get(), "PRAGMA user_version"), std::vector<std::string>{"2"});
  }
  auto again = open_database(t.context);
  ASSERT_TRUE(again.has_value()) << again.error();
  // Six original columns and the added one make seven. Adding notes a second time would be an
  // SQLite error, so opening must first look whether it is there.
  EXPECT_EQ(column_names(again->get(), "projects").size(), 7u);
}

// A file of the first layout, tasks without a reminder time or repeat rule:
// opening adds both columns, keeps every row and reads them as none; a save
// then stores them.
TEST(ColumnMigration, AddsReminderAndRepeatToOlderTasksKeepingEveryRow) {
  TestContext t;
  fs::create_directories(t.data_dir());
  {
    auto old = raw_open(t.data_dir() / "tickwell.sqlite3");
    // The task at position 1 is inserted before the one at position 0. Reading must therefore sort
    // by position; the order of insertion would give t2 first and fail the comparison below.
    exec(old.get(),
         "CREATE TABLE projects (id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL DEFAULT '', "
         "notes TEXT NOT NULL DEFAULT '', color TEXT NOT NULL, created_at TEXT NOT NULL, position INTEGER NOT NULL);"
         "CREATE TABLE tasks (id TEXT PRIMARY KEY, project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE "
         "CASCADE, title TEXT NOT NULL, note TEXT NOT NULL DEFAULT '', due_date TEXT NOT NULL DEFAULT '', "
         "priority TEXT NOT NULL CHECK (priority IN ('low', 'medium', 'high')), completed INTEGER NOT NULL CHECK "
         "(completed IN (0, 1)), created_at TEXT NOT NULL, completed_at TEXT, position INTEGER NOT NULL);"
         "INSERT INTO projects VALUES ('p1', 'Old', '', '', '#000000', 'c', 0);"
         "INSERT INTO tasks VALUES ('t2', 'p1', 'Second', 'n', '2024-03-01', 'high', 1, 'c2', 'd2', 1);"
         "INSERT INTO tasks VALUES ('t1', 'p1', 'First', '', '', 'low', 0, 'c1', NULL, 0);"
         "PRAGMA user_version = 1;");
  }
  auto db = open_database(t.context);
  ASSERT_TRUE(db.has_value()) << db.error();
  EXPECT_EQ(query_texts(db->get(), "PRAGMA user_version"), std::vector<std::string>{"2"});
  const std::vector<std::string> columns = column_names(db->get(), "tasks");
  // The old table had ten columns ending in position. The two new ones follow it, which makes the
  // last three names position, remind_at and repeat, and twelve in all.
  EXPECT_EQ(std::vector<std::string>(columns.end() - 3, columns.end()),
            (std::vector<std::string>{"position", "remind_at", "repeat"}));
  auto data = read_data(db->get());
  ASSERT_TRUE(data.has_value()) << data.error();
  // The last two fields of both tasks are none, not empty strings: a row from the older layout has
  // no reminder and no repeat rule.
  const std::vector<Task> expected{
      {"t1", "p1", "First", "", "", "low", false, "c1", std::nullopt, std::nullopt, std::nullopt},
      {"t2", "p1", "Second", "n", "2024-03-01", "high", true, "c2", "d2", std::nullopt, std::nullopt},
  };
  EXPECT_EQ(data->tasks, expected);

  data->tasks[0].remind_at = "2024-03-01T09:00";
  data->tasks[0].repeat = "every 2 days";
  ASSERT_TRUE(write_data(db->get(), *data).has_value());
  db->reset();
  auto again = open_database(t.context);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(column_names(again->get(), "tasks").size(), 12u);
  EXPECT_EQ(read_data(again->get()).value(), *data);
}

TEST(ColumnMigration, ReportsItsOwnFailures) {
  TestContext t;
  auto db = open_database(t.context);
  ASSERT_TRUE(db.has_value());
  // Asking for a column that already exists succeeds and changes nothing, even though the
  // definition given here is not the one in the table. The count below stays at twelve.
  EXPECT_TRUE(add_missing_column(db->get(), "tasks", "note", "TEXT").has_value());
  EXPECT_EQ(column_names(db->get(), "tasks").size(), 12u);

  auto no_table = add_missing_column(db->get(), "nowhere", "notes", "TEXT");
  ASSERT_FALSE(no_table.has_value());
  // The message names the table and the column first and ends with SQLite's own text.
  EXPECT_EQ(no_table.error(), "Could not add nowhere.notes: no such table: nowhere");

  ASSERT_TRUE(write_data(db->get(), sample_workspace()).has_value());  // rows need a default
  auto bad_definition = add_missing_column(db->get(), "projects", "extra", "TEXT NOT NULL");
  ASSERT_FALSE(bad_definition.has_value());
  EXPECT_EQ(bad_definition.error(),
            "Could not add projects.extra: Cannot add a NOT NULL column with default value NULL");
}

TEST(WorkspaceRows, RoundTripKeepsOrderPositionsAndMissingCompletion) {
  TestContext t;
  auto db = open_database(t.context);
  ASSERT_TRUE(db.has_value());
  // The sample lists its tasks as task-3, task-1, task-2, an order that differs from the order of
  // their ids. Sorting by id on the way back would therefore be noticed.
  AppData data = sample_workspace();
  data.tasks[1].repeat = "monthly";
  data.tasks[2].remind_at = "2024-02-03T07:45";
  ASSERT_TRUE(write_data(db->get(), data).has_value());

  auto back = read_data(db->get());
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, data);
  // A position is the place in the list, counted from 0: task-3 comes first and stores 0, while
  // task-1 stores 1.
  EXPECT_EQ(query_texts(db->get(), "SELECT id || ':' || position FROM tasks ORDER BY id"),
            (std::vector<std::string>{"task-1:1", "task-2:2", "task-3:0"}));
  // A missing completion time must be stored as NULL. An empty string would show up here as
  // "text".
  EXPECT_EQ(query_texts(db->get(), "SELECT typeof(completed_at) FROM tasks ORDER BY position"),
            (std::vector<std::string>{"null", "text", "null"}));
  // In SQLite, joining text with NULL gives NULL, so coalesce puts a dash in place of a missing
  // value and keeps the rest of the row readable.
  EXPECT_EQ(query_texts(db->get(), "SELECT coalesce(remind_at, '-') || ' ' || coalesce(repeat, '-') FROM tasks "
                                   "ORDER BY position"),
            (std::vector<std::string>{"- -", "- monthly", "2024-02-03T07:45 -"}));
  // Each successful save sets this mark, which tells a workspace saved empty from a database that
  // was never saved to.
  EXPECT_EQ(query_texts(db->get(), "SELECT value FROM metadata WHERE key = 'initialized'"),
            std::vector<std::string>{"1"});

  // A second write replaces everything, also records that are no longer there.
  AppData smaller = data;
  // Without the first task the other two move up to positions 0 and 1, and the projects trade
  // places. One save thus has to delete rows and also renumber rows that stay.
  smaller.tasks.erase(smaller.tasks.begin());
  smaller.notes.clear();
  std::swap(smaller.projects[0], smaller.projects[1]);
  ASSERT_TRUE(write_data(db->get(), smaller).has_value());
  EXPECT_EQ(read_data(db->get()).value(), smaller);
}

// Every stored column of the three tables, rows ordered by id.
std::vector<std::string> stored_rows(sqlite3* db) {
  std::vector<std::string> rows;
  for (const char* sql :
       {"SELECT 'project ' || quote(id) || quote(name) || quote(description) || quote(notes) || quote(color) || "
        "quote(created_at) || quote(position) FROM projects ORDER BY id",
        "SELECT 'task ' || quote(id) || quote(project_id) || quote(title) || quote(note) || quote(due_date) || "
        "quote(priority) || quote(completed) || quote(created_at) || quote(completed_at) || quote(remind_at) || "
        "quote(repeat) || quote(position) FROM tasks ORDER BY id",
        "SELECT 'note ' || quote(id) || quote(project_id) || quote(title) || quote(body) || quote(created_at) || "
        "quote(updated_at) || quote(position) FROM notes ORDER BY id"}) {
    for (auto& row : query_texts(db, sql)) rows.push_back(std::move(row));
  }
  return rows;
}

// A database in a folder of its own, holding `data` as one save stored it.
struct SavedDatabase {
  // Declared before the connection, so it is built first and destroyed last: the folder is there
  // when the database opens and outlives the use of it.
  TestContext t;
  SharedConnection db;

  // A failed open makes value() throw, which ends the test, since nothing after it could work
  // without a connection.
  explicit SavedDatabase(const AppData& data) : db(open_database(t.context).value()) {
    const auto written = write_data(db.get(), data);
    EXPECT_TRUE(written.has_value()) << written.error();
  }
  sqlite3* get() const { return db.get(); }
};

// A save over a stored workspace keeps rows by id and writes only those that
// differ; what it leaves must be exactly what a save into an empty database
// stores, and an unchanged row must not be written.
TEST(WorkspaceRows, ASaveOverStoredRowsStoresWhatAFreshSaveWould) {
  struct Case {
    const char* name;
    void (*edit)(AppData&);
    int rows_written;  // rows inserted, updated or deleted, the metadata mark aside
  };
  // The counts follow from the sample's two projects, three tasks and two notes. Swapping the
  // first and last task rewrites two positions and leaves the middle row alone. Removing the first
  // task is one delete plus two rows that move up, so 3. Removing everything deletes 2 + 3 + 2 = 7
  // rows.
  const Case cases[] = {
      {"nothing changed", [](AppData&) {}, 0},
      {"a title changed", [](AppData& d) { d.tasks[2].title = "Book the big room"; }, 1},
      {"a task crossed off", [](AppData& d) {
         // Two fields change, but they are in the same row, so one write is expected.
         d.tasks[0].completed = true;
         d.tasks[0].completed_at = "2024-01-06T00:00:00.000Z";
       }, 1},
      {"a task reopened, its reminder and repeat set", [](AppData& d) {
         d.tasks[1].completed = false;
         d.tasks[1].completed_at = std::nullopt;
         d.tasks[1].remind_at = "2024-02-01T09:00";
         d.tasks[1].repeat = "weekly";
       }, 1},
      {"two tasks swapped", [](AppData& d) { std::swap(d.tasks[0], d.tasks[2]); }, 2},
      {"a task removed from the front", [](AppData& d) { d.tasks.erase(d.tasks.begin()); }, 3},
      {"a task added at the end", [](AppData& d) {
         // The new task takes position 3 at the end, so no other row is renumbered. The reminder
         // and repeat fields are left out and stay none.
         d.tasks.push_back({"task-4", "project-a", "New", "", "", "low", false, "2024-01-07T00:00:00.000Z",
                            std::nullopt});
       }, 1},
      {"a note moved to the other project", [](AppData& d) { d.notes[1].project_id = "project-b"; }, 1},
      {"a project removed with its task and note", [](AppData& d) {
         // The project, its task and its note make three deleted rows; with the two tasks that
         // move up, the count is 5.
         d.projects.erase(d.projects.begin() + 1);
         d.tasks.erase(d.tasks.begin());
         d.notes.erase(d.notes.begin() + 1);
       }, 5},  // the two tasks left move up one place
      // The removed project's delete takes the moved task's old row with it;
      // the task is stored again under its new project.
      {"a project removed while its task moves away", [](AppData& d) {
         // The count is the deleted project, its note, the old task row taken by the cascade, and
         // the task inserted again: 4. A save that took the task for an existing row and updated
         // it after the cascade would lose it.
         d.projects.erase(d.projects.begin() + 1);
         d.tasks[0].project_id = "project-b";
         d.notes.erase(d.notes.begin() + 1);
       }, 4},
      {"everything removed", [](AppData& d) { d = AppData{}; }, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppData changed = sample_workspace();
    c.edit(changed);

    const SavedDatabase fresh(changed);
    const SavedDatabase db(sample_workspace());
    // The total runs from the opening of the connection and includes rows deleted by cascades,
    // which sqlite3_changes would leave out. It is read after the first save, so the difference
    // below belongs to the second one.
    const int before = sqlite3_total_changes(db.get());
    auto written = write_data(db.get(), changed);
    ASSERT_TRUE(written.has_value()) << written.error();
    // The metadata mark counts one more; a cascade's deletes count too.
    EXPECT_EQ(sqlite3_total_changes(db.get()) - before, c.rows_written + 1);
    // Comparing the stored columns finds what read_data can't show, such as a gap in the positions
    // that leaves the order intact.
    EXPECT_EQ(stored_rows(db.get()), stored_rows(fresh.get()));
    EXPECT_EQ(read_data(db.get()).value(), changed);
  }
}

// A long list where most rows change is written again whole; one where few
// change still writes only those. Either way the rows are a fresh save's.
TEST(WorkspaceRows, ALongListStoresWhatAFreshSaveWouldWhicheverWayItIsWritten) {
  AppData many = sample_workspace();
  for (int i = 0; i < 1500; ++i) {
    // The index stays within the three sample tasks, so each new task is a copy of one of them.
    // With alternating projects this adds 750 tasks to each project, 1503 in all.
    Task task = many.tasks[i % 3];
    task.id = "many-" + std::to_string(i);
    task.project_id = i % 2 ? "project-a" : "project-b";
    many.tasks.push_back(std::move(task));
  }
  struct Case {
    const char* name;
    void (*edit)(AppData&);
    // None means that the count isn't checked, because it depends on how the save chose to write
    // the list. The stored rows are compared in either case.
    std::optional<int> rows_written;  // when only the changed rows are written
  };
  const Case cases[] = {
      {"one title changed", [](AppData& d) { d.tasks[700].title = "Changed"; }, 1},
      {"a task added at the front", [](AppData& d) {
         // The new first task pushes the other 1503 back by one position, so nearly the whole
         // table differs although one task was added.
         Task added = d.tasks[5];
         added.id = "new-first";
         d.tasks.insert(d.tasks.begin(), added);
       }, std::nullopt},
      {"every other task crossed off", [](AppData& d) {
         // The loop flips the even places from 0 to 1502, which is 752 of the 1503 tasks, just
         // over half.
         for (std::size_t i = 0; i < d.tasks.size(); i += 2) d.tasks[i].completed = !d.tasks[i].completed;
       }, std::nullopt},
      {"a project removed with its tasks, the rest moved up", [](AppData& d) {
         // The last project is project-a. Its tasks and notes must go too, or the foreign key
         // would refuse the save. Removing every second task also changes the position of nearly
         // all that stay.
         d.projects.pop_back();
         std::erase_if(d.tasks, [](const Task& t) { return t.project_id == "project-a"; });
         std::erase_if(d.notes, [](const Note& n) { return n.project_id == "project-a"; });
       }, std::nullopt},
      {"a task with a repeated id", [](AppData& d) { d.tasks[900].id = "many-10"; }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppData changed = many;
    c.edit(changed);

    // The fresh database is built by hand here because SavedDatabase expects its save to succeed,
    // and the case with the repeated id must fail.
    TestContext fresh;
    auto fresh_db = open_database(fresh.context);
    ASSERT_TRUE(fresh_db.has_value());
    const auto fresh_written = write_data(fresh_db->get(), changed);

    const SavedDatabase db(many);
    const int before = sqlite3_total_changes(db.get());
    const auto written = write_data(db.get(), changed);
    // Both ways of writing must agree on success or failure. For the repeated id they must also
    // give the same error text, and the database that already held a workspace must still hold the
    // old one.
    ASSERT_EQ(written.has_value(), fresh_written.has_value());
    if (!written) {
      EXPECT_EQ(written.error(), fresh_written.error());
      EXPECT_EQ(read_data(db.get()).value(), many);
      continue;
    }
    if (c.rows_written) {
      EXPECT_EQ(sqlite3_total_changes(db.get()) - before, *c.rows_written + 1);
    }
    EXPECT_EQ(stored_rows(db.get()), stored_rows(fresh_db->get()));
    EXPECT_EQ(read_data(db.get()).value(), changed);
  }
}

// Deleting a project takes its tasks and notes with it, so a long project
// list written again whole must not lose the tasks and notes it keeps.
TEST(WorkspaceRows, ALongProjectListReorderedKeepsEveryTaskAndNote) {
  AppData many = sample_workspace();
  for (int i = 0; i < 1200; ++i) {
    const std::string project_id = "many-project-" + std::to_string(i);
    // Each added project gets one task and one note of its own, so losing any project row on the
    // way would take two more rows with it.
    Project project = many.projects[0];
    project.id = project_id;
    many.projects.push_back(std::move(project));
    Task task = many.tasks[0];
    task.id = "many-task-" + std::to_string(i);
    task.project_id = project_id;
    many.tasks.push_back(std::move(task));
    Note note = many.notes[0];
    note.id = "many-note-" + std::to_string(i);
    note.project_id = project_id;
    many.notes.push_back(std::move(note));
  }
  AppData reordered = many;
  // There are 1202 projects, an even number, so none sits in the middle and keeps its place.
  std::reverse(reordered.projects.begin(), reordered.projects.end());  // every project's position moves

  const SavedDatabase fresh(reordered);
  const SavedDatabase db(many);
  const auto written = write_data(db.get(), reordered);
  ASSERT_TRUE(written.has_value()) << written.error();
  // Tasks and notes are the same in both lists. If the save deleted project rows to write them
  // again and didn't restore what the cascade took, this comparison would show the loss.
  EXPECT_EQ(stored_rows(db.get()), stored_rows(fresh.get()));
  EXPECT_EQ(read_data(db.get()).value(), reordered);
}

TEST(WorkspaceRows, EmptyWorkspaceEmptiesTablesAndMarksInitialized) {
  TestContext t;
  auto db = open_database(t.context);
  ASSERT_TRUE(db.has_value());
  ASSERT_TRUE(write_data(db->get(), sample_workspace()).has_value());
  // The first save has already set the mark. Clearing it shows that the empty save sets it again
  // by itself.
  exec(db->get(), "DELETE FROM metadata");

  ASSERT_TRUE(write_data(db->get(), AppData{}).has_value());
  EXPECT_EQ(read_data(db->get()).value(), AppData{});
  EXPECT_EQ(query_texts(db->get(), "SELECT key || '=' || value FROM metadata"),
            std::vector<std::string>{"initialized=1"});
}

TEST(WorkspaceRows, FailedWriteLeavesStoredWorkspaceUntouched) {
  struct Case {
    const char* name;
    void (*break_it)(AppData&);
    std::string error;
  };
  // Each message gives the record's title, SQLite's reason and the record's id. With a duplicate
  // id the later record is named: the third task takes the id of the first, so 'Book room' is
  // reported. A note without a title is told apart by its id alone; one with a title shows that as
  // well.
  const Case cases[] = {
      {"task of an unknown project", [](AppData& d) { d.tasks[1].project_id = "project-x"; },
       "Could not save task 'Send report': FOREIGN KEY constraint failed (in task 'task-1')"},
      {"unknown priority", [](AppData& d) { d.tasks[2].priority = "urgent"; },
       "Could not save task 'Book room': CHECK constraint failed: priority IN ('low', 'medium', "
       "'high') (in task 'task-2')"},
      {"duplicate task id", [](AppData& d) { d.tasks[2].id = "task-3"; },
       "Could not save task 'Book room': UNIQUE constraint failed: tasks.id (in task 'task-3')"},
      {"duplicate project id", [](AppData& d) { d.projects[1].id = "project-b"; },
       "Could not save project 'Home': UNIQUE constraint failed: projects.id (in project 'project-b')"},
      {"note of an unknown project", [](AppData& d) { d.notes[1].project_id = ""; },
       "Could not save a project note: FOREIGN KEY constraint failed (in note 'note-1')"},
      {"note with a title", [](AppData& d) { d.notes[0].project_id = "gone"; },
       "Could not save a project note: FOREIGN KEY constraint failed (in note 'note-2' \"Agenda\")"},
      {"task kept in a removed project", [](AppData& d) {
         // This takes away project-a and its note but leaves task-3 pointing at it. The project is
         // in the stored workspace, so a save that checked the task against the old rows would
         // wrongly accept it.
         d.projects.pop_back();
         d.notes.pop_back();
       },
       "Could not save task 'Water plants': FOREIGN KEY constraint failed (in task 'task-3')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestContext t;
    auto db = open_database(t.context);
    ASSERT_TRUE(db.has_value());
    // The stored workspace lacks the last task, which the broken one has. A failed save that kept
    // part of its work could thus leave a visible difference.
    AppData stored = sample_workspace();
    stored.tasks.pop_back();
    ASSERT_TRUE(write_data(db->get(), stored).has_value());

    AppData broken = sample_workspace();
    c.break_it(broken);
    auto written = write_data(db->get(), broken);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), c.error);
    // A nonzero value means that no transaction is open. This is checked before reading, because a
    // read on the same connection would also see changes that were not committed.
    EXPECT_NE(sqlite3_get_autocommit(db->get()), 0) << "transaction left open";
    EXPECT_EQ(read_data(db->get()).value(), stored);
  }
}

TEST(WorkspaceRows, FailedFirstWriteLeavesDatabaseUninitialized) {
  TestContext t;
  auto db = open_database(t.context);
  ASSERT_TRUE(db.has_value());
  AppData broken = sample_workspace();
  // An empty priority breaks the table's CHECK rule, so the very first save fails.
  broken.tasks[0].priority = "";
  ASSERT_FALSE(write_data(db->get(), broken).has_value());
  // The mark must be undone together with the rows, or the database would pass for one that holds
  // a saved, empty workspace.
  EXPECT_TRUE(query_texts(db->get(), "SELECT key FROM metadata").empty());
}

TEST(WorkspaceRows, ReadRejectsValuesOfTheWrongType) {
  struct Case {
    const char* sql;
    std::string error;
  };
  // SQLite keeps a blob as it is even in a TEXT column, so the first two updates succeed and leave
  // the error for reading to find. The word 'yes' can't be turned into a number and stays text,
  // but the CHECK rule has to be switched off before it can be stored.
  const Case cases[] = {
      {"UPDATE projects SET name = x'00ff' WHERE id = 'project-a'",
       "Could not decode projects: column name does not hold text"},
      {"UPDATE tasks SET completed_at = x'31' WHERE id = 'task-1'",
       "Could not decode tasks: column completed_at does not hold text"},
      {"PRAGMA ignore_check_constraints = 1; UPDATE tasks SET completed = 'yes' WHERE id = 'task-2'",
       "Could not decode tasks: column completed does not hold an integer"},
      {"UPDATE notes SET body = NULL WHERE id = 'note-1'", ""},  // NOT NULL: the update itself fails
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TestContext t;
    auto db = open_database(t.context);
    ASSERT_TRUE(db.has_value());
    ASSERT_TRUE(write_data(db->get(), sample_workspace()).has_value());
    auto changed = execute_sql(db->get(), c.sql);
    // An empty error text marks the case in which the update itself must be refused; there is
    // nothing to read after that.
    if (c.error.empty()) {
      EXPECT_FALSE(changed.has_value());
      continue;
    }
    ASSERT_TRUE(changed.has_value()) << changed.error();
    auto data = read_data(db->get());
    ASSERT_FALSE(data.has_value());
    EXPECT_EQ(data.error(), c.error);
  }
}

TEST(WorkspaceRows, ReadOfAMissingTableNamesIt) {
  TestContext t;
  auto db = open_database(t.context);
  ASSERT_TRUE(db.has_value());
  // The other tables are still complete, but reading must fail as a whole and not return a
  // workspace without its notes.
  exec(db->get(), "DROP TABLE notes");
  auto data = read_data(db->get());
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(data.error(), "Could not read notes: no such table: notes");
}

}  // namespace
}  // namespace tickwell::storage
