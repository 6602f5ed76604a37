// `tickwell list`: what it prints, and that reading never disturbs saving.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cli/task_list.hpp"
#include "cli_support.hpp"
#include "storage/newer_database.hpp"
#include "storage/records_json.hpp"
#include "storage/sample_workspace.hpp"
#include "storage/workspace.hpp"

namespace tickwell::test {
namespace {

namespace fs = std::filesystem;

// The line break in t3's title and its empty due date are there for the table tests: they show
// that a title is folded onto one line and that an empty cell keeps its column's width.
storage::AppData two_projects() {
  storage::AppData data = small_workspace();  // project p1 "Home": t1 open, t2 done
  data.projects.push_back({.id = "work", .name = "Work Stuff", .description = "", .notes = "",
                           .color = "#112233", .created_at = "2024-01-01T00:00:00.000Z"});
  data.tasks.push_back({.id = "t3", .project_id = "work", .title = "Line one\nline two", .note = "",
                        .due_date = "", .priority = "medium", .completed = false,
                        .created_at = "2024-01-07T00:00:00.000Z", .completed_at = std::nullopt});
  return data;
}

// gtest builds a new fixture for each test, so every test starts from its own sandbox with the
// same three tasks, and data that one test saves does not reach the next.
class ListCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to list a
    // workspace that was not saved.
    auto saved = storage::save_data(sandbox.storage.context, two_projects());
    ASSERT_TRUE(saved.has_value()) << saved.error();
  }
  CliSandbox sandbox;
};

// A column is as wide as its longest cell or its heading, plus two spaces. "Work Stuff" has 10
// characters, so PROJECT takes 12 and "Home" is followed by eight spaces. t3 has no due date, and
// its cell is filled with blanks to keep PRIORITY in line.
TEST_F(ListCommand, PrintsTheOpenTasksAligned) {
  const auto run = sandbox.run({"list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "ID  PROJECT     DUE         PRIORITY  TITLE\n"
            "t1  Home        2024-02-01  low       Buy milk\n"
            "t3  Work Stuff              medium    Line one line two\n");
  EXPECT_EQ(run.err, "");
}

// The DONE column comes with --all, as a plain listing holds open tasks alone. It says "yes" for
// t2 and stays blank for the open tasks.
TEST_F(ListCommand, AllAddsTheDoneTasksAndAColumnForThem) {
  const auto run = sandbox.run({"list", "--all"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "ID  PROJECT     DUE         PRIORITY  DONE  TITLE\n"
            "t1  Home        2024-02-01  low             Buy milk\n"
            "t2  Home                    high      yes   Fix door\n"
            "t3  Work Stuff              medium          Line one line two\n");
}

// The project filter ignores case and blanks around the name, and it takes an id as well. The
// widths follow from the rows that are printed: without "Work Stuff" the heading PROJECT is the
// longest cell, so the column shrinks from 12 characters to 9.
TEST_F(ListCommand, AProjectIsFoundByNameOrIdInAnyCase) {
  for (std::string_view name : {"home", " HOME ", "p1"}) {
    const auto run = sandbox.run({"list", "--project", name});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "ID  PROJECT  DUE         PRIORITY  TITLE\n"
              "t1  Home     2024-02-01  low       Buy milk\n")
        << name;
  }
  // An unknown project gives status 1, not the 2 of a malformed command line: the arguments are
  // well formed, but the data has no match for them.
  const auto unknown = sandbox.run({"list", "--project", "Garden"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "tickwell: No project named \"Garden\"\n");
  EXPECT_EQ(unknown.out, "");
}

TEST_F(ListCommand, JsonLinesCarryEveryField) {
  const auto run = sandbox.run({"list", "--all", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<storage::SortedJson> lines;
  std::istringstream in(run.out);
  // Splitting at line breaks works although t3's title contains one, because JSON writes it as an
  // escape inside the string. Parsing brings the real line break back, as the check on the title
  // below shows.
  for (std::string line; std::getline(in, line);) lines.push_back(storage::SortedJson::parse(line));
  ASSERT_EQ(lines.size(), 3u);
  // t2 is the done task, so its line has a completion time to compare. Fields without a value are
  // written as null, not left out.
  EXPECT_EQ(lines[1], storage::SortedJson::parse(R"({"id":"t2","projectId":"p1","project":"Home",
      "title":"Fix door","note":"hinge","dueDate":"","priority":"high","completed":true,
      "createdAt":"2024-01-03T00:00:00.000Z","completedAt":"2024-01-04T00:00:00.000Z",
      "remindAt":null,"repeat":null})"));
  EXPECT_EQ(lines[2]["title"], "Line one\nline two");
  EXPECT_TRUE(lines[2]["completedAt"].is_null());
}

// The REPEAT column appears when a listed task has a rule to show; the tables of the tests above,
// without rules, lack it. "every 2 weeks" has 13 characters, so the column takes 15. The reminder
// time is not part of the table and is checked in the JSON output.
TEST_F(ListCommand, ShowsTheRepeatRuleAndReminderTime) {
  storage::AppData data = two_projects();
  data.tasks[0].repeat = "every 2 weeks";
  data.tasks[0].remind_at = "2024-02-01T08:30";
  data.tasks[1].repeat = "monthly";
  data.tasks[2].repeat = "";  // kept as given; shows as no rule
  ASSERT_TRUE(storage::save_data(sandbox.storage.context, data).has_value());

  const auto table = sandbox.run({"list", "--all"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out,
            "ID  PROJECT     DUE         PRIORITY  REPEAT         DONE  TITLE\n"
            "t1  Home        2024-02-01  low       every 2 weeks        Buy milk\n"
            "t2  Home                    high      monthly        yes   Fix door\n"
            "t3  Work Stuff              medium                         Line one line two\n");

  const auto json = sandbox.run({"list", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  std::istringstream in(json.out);
  std::string first;
  std::getline(in, first);
  // Compares the raw text instead of parsed JSON, so the order of the last three keys is fixed by
  // this test too.
  EXPECT_TRUE(first.ends_with(R"("completedAt":null,"remindAt":"2024-02-01T08:30","repeat":"every 2 weeks"})"))
      << first;
}

// A file the app has not opened since tasks gained the two columns: the
// listing doesn't migrate it and shows no rule.
TEST(ListOnAnOlderDatabase, ReadsTasksWithoutRulesAndLeavesEveryByte) {
  CliSandbox sandbox;
  const fs::path dir = sandbox.storage.data_dir();
  fs::create_directories(dir);
  {
    // Built with plain SQL, because save_data would not leave a file of the old layout. The braces
    // end the life of db before the snapshot below, so this connection plays no part in the
    // comparison.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "tickwell.sqlite3").c_str(), &raw), SQLITE_OK);
    storage::Connection db(raw);
    // The tasks table has neither a repeat nor a reminder column. A query that names them without
    // checking would fail on this file.
    ASSERT_TRUE(storage::execute_sql(
        db.get(),
        "CREATE TABLE projects (id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL DEFAULT '', "
        "notes TEXT NOT NULL DEFAULT '', color TEXT NOT NULL, created_at TEXT NOT NULL, position INTEGER NOT NULL);"
        "CREATE TABLE tasks (id TEXT PRIMARY KEY, project_id TEXT NOT NULL, title TEXT NOT NULL, note TEXT NOT NULL "
        "DEFAULT '', due_date TEXT NOT NULL DEFAULT '', priority TEXT NOT NULL, completed INTEGER NOT NULL, "
        "created_at TEXT NOT NULL, completed_at TEXT, position INTEGER NOT NULL);"
        "INSERT INTO projects VALUES ('p1', 'Home', '', '', '#000000', 'c', 0);"
        "INSERT INTO tasks VALUES ('t1', 'p1', 'Old task', '', '2024-02-01', 'low', 0, 'c', NULL, 0);"
        "PRAGMA user_version = 1;"));
  }
  const auto before = database_files(dir);
  const auto table = sandbox.run({"list"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out,
            "ID  PROJECT  DUE         PRIORITY  TITLE\n"
            "t1  Home     2024-02-01  low       Old task\n");
  const auto json = sandbox.run({"list", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(json.out.ends_with(R"("completedAt":null,"remindAt":null,"repeat":null})" "\n")) << json.out;
  // Compared after both output forms have run, so neither of them may add the columns or raise
  // user_version.
  EXPECT_EQ(database_files(dir), before);
}

// Takes the contents of the database file and of its write-ahead log before and after a listing.
// The log needs its own comparison: in WAL mode a commit goes there first, and the main file can
// stay the same although something was written.
TEST_F(ListCommand, OnlyReadsTheDatabase) {
  const fs::path file = sandbox.storage.data_dir() / "tickwell.sqlite3";
  const fs::path log = sandbox.storage.data_dir() / "tickwell.sqlite3-wal";
  // The app keeps its connection open, so its last save may still sit in the log.
  const auto log_text = [&] { return fs::exists(log) ? read_text(log) : std::string(); };
  const auto before = read_text(file);
  // A log that does not exist counts as empty, so the listing may leave an empty one behind but
  // may not add a byte to it.
  const auto log_before = log_text();
  ASSERT_EQ(sandbox.run({"list", "--all"}).status, 0);
  EXPECT_EQ(read_text(file), before);
  EXPECT_EQ(log_text(), log_before);
  // SQLite's own log and index may appear beside it (as while the app runs), nothing else.
  auto names = names_in(sandbox.storage.data_dir());
  std::erase_if(names, [](const std::string& name) { return name.ends_with("-wal") || name.ends_with("-shm"); });
  EXPECT_EQ(names, (std::vector<std::string>{"backups", "tickwell.sqlite3"}));
  // The app still opens and saves as usual afterwards.
  EXPECT_TRUE(storage::save_data(sandbox.storage.context, two_projects()).has_value());
}

TEST(ListOnANewerDatabase, ReadsItAndLeavesEveryByte) {
  CliSandbox sandbox;
  // A fatal failure inside a helper returns from that helper alone; this wrapper ends the test as
  // well, before it would list a half-made database.
  ASSERT_NO_FATAL_FAILURE(make_newer_database(sandbox.storage.data_dir(), two_projects()));
  const auto before = database_files(sandbox.storage.data_dir());
  const auto run = sandbox.run({"list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "ID  PROJECT     DUE         PRIORITY  TITLE\n"
            "t1  Home        2024-02-01  low       Buy milk\n"
            "t3  Work Stuff              medium    Line one line two\n");
  EXPECT_EQ(database_files(sandbox.storage.data_dir()), before);  // no log, no shared memory either
}

// A missing database counts as an empty list, not as an error. The JSON form prints nothing at
// all, so a program that reads it line by line sees zero tasks and not a sentence it can't parse.
// Neither run may create the data folder.
TEST(ListWithoutDatabase, PrintsNoTasksAndCreatesNothing) {
  CliSandbox sandbox;
  const auto run = sandbox.run({"list"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "No open tasks.\n");
  EXPECT_EQ(sandbox.run({"list", "--json"}).out, "");
  EXPECT_FALSE(fs::exists(sandbox.storage.data_dir()));
}

TEST(ListWhileSaving, EveryReadSucceedsAndSeesOneWholeSave) {
  CliSandbox sandbox;
  // Two workspaces of different sizes: a read sees one or the other, never a mix.
  storage::AppData small = two_projects();
  // The small workspace has 3 tasks and the large one 503, so a read that caught a save halfway
  // would show a count between the two.
  storage::AppData large = small;
  for (int i = 0; i < 500; ++i) {
    large.tasks.push_back({.id = "bulk-" + std::to_string(i), .project_id = "work", .title = "Bulk",
                           .note = "", .due_date = "", .priority = "low", .completed = false,
                           .created_at = "2024-01-07T00:00:00.000Z", .completed_at = std::nullopt});
  }
  ASSERT_TRUE(storage::save_data(sandbox.storage.context, small).has_value());

  std::atomic<bool> done{false};
  std::atomic<int> saves{0};
  std::thread writer([&] {
    for (int i = 0; i < 60; ++i) {
      // Odd rounds save the small workspace and even ones the large: round 0 already replaces the
      // small one saved above, and the content changes with each save.
      auto saved = storage::save_data(sandbox.storage.context, i % 2 ? small : large);
      // EXPECT and not ASSERT: a fatal failure would return from the lambda before done is set,
      // and the reading loop below would not end.
      EXPECT_TRUE(saved.has_value()) << saved.error();
      ++saves;
    }
    done = true;
  });
  int reads = 0;
  const fs::path database = sandbox.storage.data_dir() / "tickwell.sqlite3";
  // The second condition forces at least one read, even when the writer has finished all its saves
  // before this thread gets here.
  while (!done || reads == 0) {
    // Reads through the database path while the writer goes through its storage context. The all
    // flag is needed for the size check: without the done task t2 the counts would be 2 and 502
    // and match neither workspace.
    auto tasks = cli::read_tasks(database, {.all = true, .project = std::nullopt, .json = false});
    ASSERT_TRUE(tasks.has_value()) << tasks.error();
    EXPECT_TRUE(tasks->size() == small.tasks.size() || tasks->size() == large.tasks.size()) << tasks->size();
    ++reads;
  }
  writer.join();
  EXPECT_EQ(saves, 60);
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace tickwell::test
