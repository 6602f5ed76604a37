// The workspace as rows: reading the three tables and storing them in one transaction.
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The index of the first record whose id an earlier record of the list
// already has, or none. The ids it keeps are the list's ids, for telling the
// stored rows that are gone.
template <typename Record>
std::optional<std::size_t> first_repeated_id(const std::vector<Record>& records,
                                             std::unordered_set<std::string_view>& ids) {
  ids.reserve(records.size());
  std::optional<std::size_t> repeated;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!ids.insert(records[i].id).second && !repeated) repeated = i;
  }
  return repeated;
}

// Deletes the stored rows of `table` whose id is not in `kept`.
std::expected<void, std::string> delete_gone(sqlite3* db, const char* table,
                                             const std::unordered_set<std::string_view>& kept) {
  const auto failure = [&](const std::string& message) {
    return std::unexpected("Could not replace existing Tickwell data: " + message);
  };
  std::vector<std::string> gone;
  {
    auto ids = prepare_statement(db, std::string("SELECT id FROM ") + table);
    if (!ids) return failure(ids.error());
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(ids->get())) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(ids->get(), 0));
      const std::string_view id(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(ids->get(), 0)));
      if (!kept.contains(id)) gone.emplace_back(id);
    }
    if (rc != SQLITE_DONE) return failure(sqlite_message(db));
  }
  if (gone.empty()) return {};
  auto remove = prepare_statement(db, std::string("DELETE FROM ") + table + " WHERE id = ?1");
  if (!remove) return failure(remove.error());
  for (const std::string& id : gone) {
    bind_text(remove->get(), 1, id);
    if (sqlite3_step(remove->get()) != SQLITE_DONE) return failure(sqlite_message(db));
    sqlite3_reset(remove->get());
  }
  return {};
}

// Stores every record of a list with one statement, prepared once and reset
// between rows: an insert that updates a stored row of the same id in place,
// and leaves it untouched when nothing in it changed. `bind` binds one record
// and its index; `lead` gives the error text's lead for a record, and the text
// ends by naming the record with its id (`with_title` when the lead doesn't
// show it), since titles and names repeat. A failed prepare counts against
// the first record; the record at `repeated` fails as a second insert of its
// id would.
template <typename Record, typename Bind, typename Lead>
std::expected<void, std::string> store_all(sqlite3* db, const std::vector<Record>& records, const char* sql,
                                           std::optional<std::size_t> repeated, const char* unique_column,
                                           Bind bind, Lead lead, bool with_title) {
  if (records.empty()) return {};
  const auto failure = [&](const Record& record, const std::string& message) {
    return std::unexpected(lead(record) + message + " (in " + record_name(record, with_title) + ")");
  };
  auto store = prepare_statement(db, sql);
  if (!store) return failure(records.front(), store.error());
  sqlite3_stmt* stmt = store->get();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == repeated) return failure(records[i], std::string("UNIQUE constraint failed: ") + unique_column);
    if (const int rc = bind(stmt, records[i], i); rc != SQLITE_OK) return failure(records[i], sqlite3_errstr(rc));
    if (sqlite3_step(stmt) != SQLITE_DONE) return failure(records[i], sqlite_message(db));
    sqlite3_reset(stmt);
  }
  return {};
}

// Rows are kept by id: a row whose id the workspace no longer holds is
// deleted, every other row is inserted or updated in place, and a row that
// is already as it should be is not written at all. A save that changes a
// few records then writes a few rows, however large the workspace. The rows
// stored are the same as when every row is deleted and inserted again.
std::expected<void, std::string> write_rows(sqlite3* db, const AppData& data) {
  std::unordered_set<std::string_view> project_ids, task_ids, note_ids;
  const auto repeated_project = first_repeated_id(data.projects, project_ids);
  const auto repeated_task = first_repeated_id(data.tasks, task_ids);
  const auto repeated_note = first_repeated_id(data.notes, note_ids);
  // Tasks and notes first, then projects: a project's delete takes its
  // remaining rows with it (the keys cascade), so it comes last; a task or
  // note that moved away from a gone project is stored again below.
  for (const auto& [table, kept] : {std::pair{"tasks", &task_ids}, std::pair{"notes", &note_ids},
                                    std::pair{"projects", &project_ids}}) {
    if (auto deleted = delete_gone(db, table, *kept); !deleted) return deleted;
  }

  auto saved = store_all(
      db, data.projects,
      "INSERT INTO projects (id, name, description, notes, color, created_at, position) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(id) DO UPDATE SET "
      "name = excluded.name, description = excluded.description, notes = excluded.notes, "
      "color = excluded.color, created_at = excluded.created_at, position = excluded.position "
      "WHERE (name, description, notes, color, created_at, position) IS NOT "
      "(excluded.name, excluded.description, excluded.notes, excluded.color, excluded.created_at, "
      "excluded.position)",
      repeated_project, "projects.id",
      [](sqlite3_stmt* stmt, const Project& p, std::size_t i) {
        return first_failure(bind_record(stmt, p), sqlite3_bind_int64(stmt, 7, position(i)));
      },
      [](const Project& p) { return "Could not save project '" + p.name + "': "; }, false);
  if (!saved) return saved;

  saved = store_all(
      db, data.tasks,
      "INSERT INTO tasks (id, project_id, title, note, due_date, priority, completed, created_at, "
      "completed_at, remind_at, repeat, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
      "ON CONFLICT(id) DO UPDATE SET project_id = excluded.project_id, title = excluded.title, "
      "note = excluded.note, due_date = excluded.due_date, priority = excluded.priority, "
      "completed = excluded.completed, created_at = excluded.created_at, completed_at = excluded.completed_at, "
      "remind_at = excluded.remind_at, repeat = excluded.repeat, position = excluded.position "
      "WHERE (project_id, title, note, due_date, priority, completed, created_at, completed_at, remind_at, "
      "repeat, position) IS NOT (excluded.project_id, excluded.title, excluded.note, excluded.due_date, "
      "excluded.priority, excluded.completed, excluded.created_at, excluded.completed_at, excluded.remind_at, "
      "excluded.repeat, excluded.position)",
      repeated_task, "tasks.id",
      [](sqlite3_stmt* stmt, const Task& t, std::size_t i) {
        return first_failure(bind_record(stmt, t), sqlite3_bind_int64(stmt, 12, position(i)));
      },
      [](const Task& t) { return "Could not save task '" + t.title + "': "; }, false);
  if (!saved) return saved;

  saved = store_all(
      db, data.notes,
      "INSERT INTO notes (id, project_id, title, body, created_at, updated_at, position) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(id) DO UPDATE SET "
      "project_id = excluded.project_id, title = excluded.title, body = excluded.body, "
      "created_at = excluded.created_at, updated_at = excluded.updated_at, position = excluded.position "
      "WHERE (project_id, title, body, created_at, updated_at, position) IS NOT "
      "(excluded.project_id, excluded.title, excluded.body, excluded.created_at, excluded.updated_at, "
      "excluded.position)",
      repeated_note, "notes.id",
      [](sqlite3_stmt* stmt, const Note& n, std::size_t i) {
        return first_failure(bind_record(stmt, n), sqlite3_bind_int64(stmt, 7, position(i)));
      },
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
