// The workspace as rows: reading the three tables and storing them in one transaction.
#include <climits>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database.hpp"
#include "inbox_taken.hpp"
#include "record_names.hpp"
#include "row_binding.hpp"
#include "snapshot_refresh.hpp"

namespace tickwell::storage {
namespace {

sqlite3_int64 position(std::size_t index) { return static_cast<sqlite3_int64>(index); }

// A list with at least this many records is written again whole, its table
// emptied first, when more than a quarter of its rows would change: inserting
// into an empty table costs less than updating most rows in place. Never the
// projects: emptying their table would take every task and note with it.
constexpr std::size_t kRewriteFrom = 1000;

bool text_is(sqlite3_stmt* row, int column, std::string_view value) {
  if (sqlite3_column_type(row, column) != SQLITE_TEXT) return false;
  const auto* text = static_cast<const void*>(sqlite3_column_text(row, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(row, column));
  return size == value.size() && (size == 0 || std::memcmp(text, value.data(), size) == 0);
}

bool optional_is(sqlite3_stmt* row, int column, const std::optional<std::string>& value) {
  return value ? text_is(row, column, *value) : sqlite3_column_type(row, column) == SQLITE_NULL;
}

bool integer_is(sqlite3_stmt* row, int column, sqlite3_int64 value) {
  return sqlite3_column_type(row, column) == SQLITE_INTEGER && sqlite3_column_int64(row, column) == value;
}

// Whether a stored row, its columns as kStoredSql selects them, already holds
// the record at that index.
bool row_holds(sqlite3_stmt* row, const Project& p, std::size_t i) {
  return text_is(row, 1, p.name) && text_is(row, 2, p.description) && text_is(row, 3, p.notes) &&
         text_is(row, 4, p.color) && text_is(row, 5, p.created_at) && integer_is(row, 6, position(i));
}

bool row_holds(sqlite3_stmt* row, const Task& t, std::size_t i) {
  return text_is(row, 1, t.project_id) && text_is(row, 2, t.title) && text_is(row, 3, t.note) &&
         text_is(row, 4, t.due_date) && text_is(row, 5, t.priority) && integer_is(row, 6, t.completed ? 1 : 0) &&
         text_is(row, 7, t.created_at) && optional_is(row, 8, t.completed_at) && optional_is(row, 9, t.remind_at) &&
         optional_is(row, 10, t.repeat) && integer_is(row, 11, position(i));
}

bool row_holds(sqlite3_stmt* row, const Note& n, std::size_t i) {
  return text_is(row, 1, n.project_id) && text_is(row, 2, n.title) && text_is(row, 3, n.body) &&
         text_is(row, 4, n.created_at) && text_is(row, 5, n.updated_at) && integer_is(row, 6, position(i));
}

// A list's statements: its stored rows with every column (the id first, the
// project second for tasks and notes, the position last), and the insert and
// update that bind_record's parameters and the position fill.
struct ListSql {
  const char* table;
  const char* stored;
  const char* insert;
  const char* update;
  const char* unique_column;
  bool may_empty;  // no other table's rows go with this table's
};

constexpr ListSql kProjectSql{
    "projects", "SELECT id, name, description, notes, color, created_at, position FROM projects",
    "INSERT INTO projects (id, name, description, notes, color, created_at, position) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
    "UPDATE projects SET name = ?2, description = ?3, notes = ?4, color = ?5, created_at = ?6, position = ?7 "
    "WHERE id = ?1",
    "projects.id", false};
constexpr ListSql kTaskSql{
    "tasks",
    "SELECT id, project_id, title, note, due_date, priority, completed, created_at, completed_at, remind_at, "
    "repeat, position FROM tasks",
    "INSERT INTO tasks (id, project_id, title, note, due_date, priority, completed, created_at, "
    "completed_at, remind_at, repeat, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
    "UPDATE tasks SET project_id = ?2, title = ?3, note = ?4, due_date = ?5, priority = ?6, completed = ?7, "
    "created_at = ?8, completed_at = ?9, remind_at = ?10, repeat = ?11, position = ?12 WHERE id = ?1",
    "tasks.id", true};
constexpr ListSql kNoteSql{
    "notes", "SELECT id, project_id, title, body, created_at, updated_at, position FROM notes",
    "INSERT INTO notes (id, project_id, title, body, created_at, updated_at, position) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
    "UPDATE notes SET project_id = ?2, title = ?3, body = ?4, created_at = ?5, updated_at = ?6, position = ?7 "
    "WHERE id = ?1",
    "notes.id", true};

// How a list's records stand to its stored rows.
struct ListPlan {
  std::optional<std::size_t> repeated;  // the first record whose id an earlier one has
  std::vector<char> stored;             // per record: a row of its id will still be there when it is written
  std::vector<char> unchanged;          // per record: that row already holds it, position included
  std::vector<std::string> gone;        // stored ids that no record has
  std::size_t changed = 0;              // records to insert or update

  bool rewrite(std::size_t records) const { return records >= kRewriteFrom && changed * 4 > records; }
};

std::string_view column_text(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return {text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, column))};
}

// Reads the stored rows once and sorts the records into unchanged, to update
// and to insert. A stored task or note of a project in `cascaded` goes when
// that project is deleted, so its record is inserted again.
template <typename Record>
std::expected<ListPlan, std::string> plan_list(sqlite3* db, const std::vector<Record>& records, const ListSql& sql,
                                               const std::unordered_set<std::string_view>* cascaded) {
  ListPlan plan;
  plan.stored.assign(records.size(), 0);
  plan.unchanged.assign(records.size(), 0);
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!index.emplace(records[i].id, i).second && !plan.repeated) plan.repeated = i;
  }
  auto rows = prepare_statement(db, sql.stored);
  if (!rows) return std::unexpected("Could not replace existing Tickwell data: " + rows.error());
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(rows->get())) == SQLITE_ROW) {
    sqlite3_stmt* row = rows->get();
    const std::string_view id = column_text(row, 0);
    const auto found = index.find(id);
    if (found == index.end()) {
      plan.gone.emplace_back(id);
      continue;
    }
    if (cascaded != nullptr && cascaded->contains(column_text(row, 1))) continue;
    plan.stored[found->second] = 1;
    plan.unchanged[found->second] = row_holds(row, records[found->second], found->second) ? 1 : 0;
  }
  if (rc != SQLITE_DONE) return std::unexpected("Could not replace existing Tickwell data: " + sqlite_message(db));
  for (const char same : plan.unchanged) plan.changed += same ? 0 : 1;
  return plan;
}

std::expected<void, std::string> run_sql(sqlite3* db, const std::string& sql) {
  if (auto ran = execute_sql(db, sql.c_str()); !ran) {
    return std::unexpected("Could not replace existing Tickwell data: " + ran.error());
  }
  return {};
}

// Deletes the stored rows of `table` with these ids.
std::expected<void, std::string> delete_rows(sqlite3* db, const char* table, const std::vector<std::string>& ids) {
  if (ids.empty()) return {};
  auto remove = prepare_statement(db, std::string("DELETE FROM ") + table + " WHERE id = ?1");
  if (!remove) return std::unexpected("Could not replace existing Tickwell data: " + remove.error());
  for (const std::string& id : ids) {
    bind_text(remove->get(), 1, id);
    if (sqlite3_step(remove->get()) != SQLITE_DONE) {
      return std::unexpected("Could not replace existing Tickwell data: " + sqlite_message(db));
    }
    sqlite3_reset(remove->get());
  }
  return {};
}

// Writes a list's records as planned, in order: each is inserted, updated
// in place or, already stored as it is, left alone; when the plan says so
// the table is emptied and every record inserted. `lead` gives the error
// text's lead for a record, and the text ends by naming the record with its
// id (`with_title` when the lead doesn't show it), since titles and names
// repeat. A failed prepare counts against the first record; the record that
// repeats an id fails as a second insert of that id would.
template <typename Record, typename Lead>
std::expected<void, std::string> write_list(sqlite3* db, const std::vector<Record>& records, const ListSql& sql,
                                            ListPlan plan, Lead lead, bool with_title) {
  if (records.empty()) return {};
  const auto failure = [&](const Record& record, const std::string& message) {
    return std::unexpected(lead(record) + message + " (in " + record_name(record, with_title) + ")");
  };
  if (sql.may_empty && plan.rewrite(records.size())) {
    if (auto emptied = run_sql(db, std::string("DELETE FROM ") + sql.table); !emptied) return emptied;
    plan.stored.assign(records.size(), 0);
    plan.unchanged.assign(records.size(), 0);
  }
  auto insert = prepare_statement(db, sql.insert);
  if (!insert) return failure(records.front(), insert.error());
  auto update = prepare_statement(db, sql.update);
  if (!update) return failure(records.front(), update.error());
  const int position_parameter = column_count(static_cast<const Record*>(nullptr)) + 1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == plan.repeated) return failure(records[i], std::string("UNIQUE constraint failed: ") + sql.unique_column);
    if (plan.unchanged[i]) continue;
    sqlite3_stmt* stmt = plan.stored[i] ? update->get() : insert->get();
    const int rc = first_failure(bind_record(stmt, records[i]), sqlite3_bind_int64(stmt, position_parameter, position(i)));
    if (rc != SQLITE_OK) return failure(records[i], sqlite3_errstr(rc));
    if (sqlite3_step(stmt) != SQLITE_DONE) return failure(records[i], sqlite_message(db));
    sqlite3_reset(stmt);
  }
  return {};
}

// Rows are kept by id: the stored rows are read once, a row whose id the
// workspace no longer holds is deleted, a changed one is updated in place, a
// new one inserted, and a row already as it should be is not written at all.
// A save that changes a few records then writes a few rows, however large
// the workspace. The rows stored are the same as when every row is deleted
// and inserted again.
std::expected<void, std::string> write_rows(sqlite3* db, const AppData& data) {
  auto projects = plan_list(db, data.projects, kProjectSql, nullptr);
  if (!projects) return std::unexpected(std::move(projects.error()));
  // A project's delete takes its stored tasks and notes with it (the keys
  // cascade): those of them still in the workspace are stored again.
  const std::unordered_set<std::string_view> cascaded(projects->gone.begin(), projects->gone.end());
  auto tasks = plan_list(db, data.tasks, kTaskSql, &cascaded);
  if (!tasks) return std::unexpected(std::move(tasks.error()));
  auto notes = plan_list(db, data.notes, kNoteSql, &cascaded);
  if (!notes) return std::unexpected(std::move(notes.error()));

  for (const auto& [table, gone] : {std::pair{"tasks", &tasks->gone}, std::pair{"notes", &notes->gone},
                                    std::pair{"projects", &projects->gone}}) {
    if (auto deleted = delete_rows(db, table, *gone); !deleted) return deleted;
  }

  auto saved = write_list(db, data.projects, kProjectSql, std::move(*projects),
                          [](const Project& p) { return "Could not save project '" + p.name + "': "; }, false);
  if (!saved) return saved;
  saved = write_list(db, data.tasks, kTaskSql, std::move(*tasks),
                     [](const Task& t) { return "Could not save task '" + t.title + "': "; }, false);
  if (!saved) return saved;
  saved = write_list(db, data.notes, kNoteSql, std::move(*notes),
                     [](const Note&) { return std::string("Could not save a project note: "); }, true);
  if (!saved) return saved;

  if (auto ran = execute_sql(db, "INSERT OR REPLACE INTO metadata (key, value) VALUES ('initialized', '1')");
      !ran) {
    return std::unexpected("Could not mark the database as initialized: " + ran.error());
  }
  return {};
}

// Reading one table: each row becomes a record, any wrong column fails the whole read.
struct RowReader {
  sqlite3_stmt* stmt;
  std::optional<std::string> error;

  std::string text(int column) {
    if (error) return {};
    if (sqlite3_column_type(stmt, column) != SQLITE_TEXT) {
      fail(column, "text");
      return {};
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
  }
  std::optional<std::string> optional_text(int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return std::nullopt;
    return text(column);
  }
  bool flag(int column) {
    if (error) return false;
    if (sqlite3_column_type(stmt, column) != SQLITE_INTEGER) {
      fail(column, "an integer");
      return false;
    }
    return sqlite3_column_int64(stmt, column) != 0;
  }

 private:
  void fail(int column, const char* expected) {
    const char* name = sqlite3_column_name(stmt, column);
    error = std::string("column ") + (name ? name : "?") + " does not hold " + expected;
  }
};

template <typename Record, typename Decode>
std::expected<std::vector<Record>, std::string> read_table(sqlite3* db, const std::string& table,
                                                           const char* sql, Decode decode) {
  auto query = prepare_statement(db, sql);
  if (!query) return std::unexpected("Could not read " + table + ": " + query.error());
  std::vector<Record> records;
  for (bool first = true;; first = false) {
    const int rc = sqlite3_step(query->get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      // A failure on the first step is the query failing to start.
      return std::unexpected((first ? "Could not query " : "Could not decode ") + table + ": " +
                             sqlite_message(db));
    }
    RowReader row{query->get(), {}};
    Record record = decode(row);
    if (row.error) return std::unexpected("Could not decode " + table + ": " + *row.error);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

std::expected<void, std::string> write_data(sqlite3* db, const AppData& data,
                                            std::span<const std::string> handled_requests, bool snapshot_due) {
  if (auto began = execute_sql(db, "BEGIN DEFERRED"); !began) {
    return std::unexpected("Could not start a database transaction: " + began.error());
  }
  auto written = write_rows(db, data);
  if (written) written = acknowledge_taken_requests(db, handled_requests);
  if (written && snapshot_due) written = mark_snapshot_pending(db);
  if (written) {
    if (auto committed = execute_sql(db, "COMMIT"); !committed) {
      written = std::unexpected("Could not commit Tickwell data: " + committed.error());
    }
  }
  // Statements of write_rows are finalised by now, so nothing holds the transaction open.
  if (!written) rollback_if_open(db);
  return written;
}

std::expected<AppData, std::string> read_data(sqlite3* db) {
  AppData data;
  auto projects = read_table<Project>(
      db, "projects",
      "SELECT id, name, description, notes, color, created_at FROM projects ORDER BY position",
      [](RowReader& r) {
        Project p;
        p.id = r.text(0);
        p.name = r.text(1);
        p.description = r.text(2);
        p.notes = r.text(3);
        p.color = r.text(4);
        p.created_at = r.text(5);
        return p;
      });
  if (!projects) return std::unexpected(std::move(projects.error()));
  data.projects = std::move(*projects);

  auto tasks = read_table<Task>(
      db, "tasks",
      "SELECT id, project_id, title, note, due_date, priority, completed, created_at, completed_at, "
      "remind_at, repeat FROM tasks ORDER BY position",
      [](RowReader& r) {
        Task t;
        t.id = r.text(0);
        t.project_id = r.text(1);
        t.title = r.text(2);
        t.note = r.text(3);
        t.due_date = r.text(4);
        t.priority = r.text(5);
        t.completed = r.flag(6);
        t.created_at = r.text(7);
        t.completed_at = r.optional_text(8);
        t.remind_at = r.optional_text(9);
        t.repeat = r.optional_text(10);
        return t;
      });
  if (!tasks) return std::unexpected(std::move(tasks.error()));
  data.tasks = std::move(*tasks);

  auto notes = read_table<Note>(
      db, "notes",
      "SELECT id, project_id, title, body, created_at, updated_at FROM notes ORDER BY position",
      [](RowReader& r) {
        Note n;
        n.id = r.text(0);
        n.project_id = r.text(1);
        n.title = r.text(2);
        n.body = r.text(3);
        n.created_at = r.text(4);
        n.updated_at = r.text(5);
        return n;
      });
  if (!notes) return std::unexpected(std::move(notes.error()));
  data.notes = std::move(*notes);
  return data;
}

}  // namespace tickwell::storage
