// The reminder scheduler's reads: which stored tasks they return, in which
// order, and that an older file gets the index they rely on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "storage/database.hpp"
#include "storage/reminder_rows.hpp"
#include "storage/workspace.hpp"
#include "temp_dir.hpp"

namespace tickwell::storage {
namespace {

using test::TestContext;

// The done flag sets both completed and completed_at, so the two agree: a done task gets "d", an
// open one has no completion time. The task belongs to p1, so that project has to be stored with
// it.
Task task(std::string id, std::string title, std::string due, bool done, std::optional<std::string> remind_at) {
  return Task{.id = id, .project_id = "p1", .title = title, .note = "", .due_date = due, .priority = "low",
              .completed = done, .created_at = "c",
              .completed_at = done ? std::optional<std::string>("d") : std::nullopt,
              .remind_at = std::move(remind_at)};
}

// Keeps the order of the rows, so one comparison checks both which tasks came back and how they
// were sorted.
std::vector<std::string> ids(const std::vector<ReminderRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.task_id);
  return out;
}

struct ReminderRowsTest : ::testing::Test {
  TestContext t;

  void SetUp() override {
    AppData data;
    data.projects.push_back({.id = "p1", .name = "Home", .color = "#000000", .created_at = "c"});
    // The list isn't in time order: late at 11:00 stands before early at 08:00, so a read that
    // returned storage order would fail. The done task has a reminder at 09:00 and the oldest due
    // date, so it would turn up in both kinds of read if completion were ignored.
    data.tasks = {
        task("late", "Late", "", false, "2026-12-16T11:00"),
        task("early", "Early", "2026-12-20", false, "2026-12-16T08:00"),
        task("done", "Done", "2026-12-01", true, "2026-12-16T09:00"),
        task("none", "No reminder", "2026-12-16", false, std::nullopt),
        task("edge", "At the end", "2026-12-10", false, "2026-12-16T10:00"),
        task("next", "Next", "", false, "2026-12-16T10:01"),
    };
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a store
    // that wasn't filled.
    ASSERT_TRUE(store_data(t.context, data, {}));
  }
};

TEST_F(ReminderRowsTest, DueReminderKeysAndRowsAreOpenTasksInTimeOrder) {
  // Both ends of the window count: edge at exactly 10:00 is in, next at 10:01 is out.
  auto keys = read_reminder_keys(t.context, "2026-12-16T00:00", "2026-12-16T10:00");
  ASSERT_TRUE(keys) << keys.error();
  EXPECT_EQ(ids(*keys), (std::vector<std::string>{"early", "edge"}));
  EXPECT_EQ((*keys)[0].remind_at, "2026-12-16T08:00");
  // The key read leaves the title empty; the row read below fills it, along with the project's
  // name.
  EXPECT_TRUE((*keys)[0].title.empty());

  auto rows = read_reminder_rows(t.context, "2026-12-16T00:00", "2026-12-16T10:00");
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ((*rows)[0], (ReminderRow{"early", "Early", "Home", "2026-12-20", "2026-12-16T08:00"}));
  EXPECT_EQ(ids(*rows), ids(*keys));

  // Here the bound is exclusive: edge at 10:00 is left out and next at 10:01 comes first. A window
  // ending at 10:00 and a look onward from 10:00 therefore share no task.
  auto next = read_next_reminder_rows(t.context, "2026-12-16T10:00", 8);
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(ids(*next), (std::vector<std::string>{"next", "late"}));
  // The limit has to apply after sorting, as late is stored before next.
  EXPECT_EQ(ids(read_next_reminder_rows(t.context, "2026-12-16T10:00", 1).value()), std::vector<std::string>{"next"});
}

TEST_F(ReminderRowsTest, DueRowsAreOpenTasksDueByTheDay) {
  auto due = read_due_rows(t.context, "2026-12-16");
  // The day itself counts, so 2026-12-16 is in and 2026-12-20 is out. Tasks without a due date
  // hold an empty string, which sorts before every date as text, so a plain "up to the day"
  // comparison would wrongly let late and next in.
  ASSERT_TRUE(due) << due.error();
  EXPECT_EQ(*due, (std::vector<DueRow>{{"At the end", "2026-12-10"}, {"No reminder", "2026-12-16"}}));
}

TEST(ReminderRowsIndex, AnOlderFileGetsTheIndexTheLooksUse) {
  TestContext t;
  // SQLite creates a missing database file but not its missing parent folders.
  std::filesystem::create_directories(t.data_dir());
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((t.data_dir() / "tickwell.sqlite3").c_str(), &raw), SQLITE_OK);
    Connection old(raw);
    // These tables have no remind_at column, so the key read below can succeed only once the
    // column has been added. The row for t1 means the change is made to a table that already holds
    // data.
    ASSERT_TRUE(execute_sql(old.get(),
                            "CREATE TABLE projects (id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL "
                            "DEFAULT '', notes TEXT NOT NULL DEFAULT '', color TEXT NOT NULL, created_at TEXT NOT NULL, "
                            "position INTEGER NOT NULL);"
                            "CREATE TABLE tasks (id TEXT PRIMARY KEY, project_id TEXT NOT NULL, title TEXT NOT NULL, "
                            "note TEXT NOT NULL DEFAULT '', due_date TEXT NOT NULL DEFAULT '', priority TEXT NOT NULL, "
                            "completed INTEGER NOT NULL, created_at TEXT NOT NULL, completed_at TEXT, "
                            "position INTEGER NOT NULL);"
                            "INSERT INTO projects VALUES ('p1', 'Old', '', '', '#000000', 'c', 0);"
                            "INSERT INTO tasks VALUES ('t1', 'p1', 'First', '', '', 'low', 0, 'c1', NULL, 0);"
                            "PRAGMA user_version = 1;"));
  }
  auto db = open_database(t.context);
  ASSERT_TRUE(db) << db.error();
  auto keys = read_reminder_keys(t.context, "2026-12-01T00:00", "2026-12-31T00:00");
  ASSERT_TRUE(keys) << keys.error();
  EXPECT_TRUE(keys->empty());

  // The look after every save reads the index alone, not the table.
  auto plan = prepare_statement(db->get(),
                                "EXPLAIN QUERY PLAN SELECT id, remind_at FROM tasks WHERE remind_at >= 'a' AND "
                                "remind_at <= 'b' AND completed = 0 ORDER BY remind_at");
  ASSERT_TRUE(plan) << plan.error();
  std::string steps;
  while (sqlite3_step(plan->get()) == SQLITE_ROW) {
    // Column 3 of EXPLAIN QUERY PLAN is the readable detail. Its text is valid only until the next
    // step, so it is copied here.
    steps += reinterpret_cast<const char*>(sqlite3_column_text(plan->get(), 3));
    steps += '\n';
  }
  // SQLite says COVERING when it can answer from the index without visiting table rows; a plain
  // index search or a table scan would fail here.
  EXPECT_NE(steps.find("COVERING INDEX tasks_remind_at"), std::string::npos) << steps;
}

}  // namespace
}  // namespace tickwell::storage
