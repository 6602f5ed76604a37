// The workspace as rows: reading the three tables and replacing them in one transaction.
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.hpp"
#include "inbox_taken.hpp"
#include "record_names.hpp"
#include "row_binding.hpp"
#include "snapshot_refresh.hpp"

namespace tickwell::storage {
namespace {

sqlite3_int64 position(std::size_t index) { return static_cast<sqlite3_int64>(index); }

// Inserts every record of a list with one statement, prepared once and reset
// between rows. `bind` binds one record and its index; `lead` gives the error
// text's lead for a record, and the text ends by naming the record with its
// id (`with_title` when the lead doesn't show it), since titles and names
// repeat. A failed prepare counts against the first record.
template <typename Record, typename Bind, typename Lead>
std::expected<void, std::string> insert_all(sqlite3* db, const std::vector<Record>& records,
                                            const char* sql, Bind bind, Lead lead, bool with_title) {
  if (records.empty()) return {};
  const auto failure = [&](const Record& record, const std::string& message) {
    return std::unexpected(lead(record) + message + " (in " + record_name(record, with_title) + ")");
  };
  auto insert = prepare_statement(db, sql);
  if (!insert) return failure(records.front(), insert.error());
  sqlite3_stmt* stmt = insert->get();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (const int rc = bind(stmt, records[i], i); rc != SQLITE_OK) return failure(records[i], sqlite3_errstr(rc));
    if (sqlite3_step(stmt) != SQLITE_DONE) return failure(records[i], sqlite_message(db));
    sqlite3_reset(stmt);
  }
  return {};
}

std::expected<void, std::string> write_rows(sqlite3* db, const AppData& data) {
  for (const char* sql : {"DELETE FROM tasks", "DELETE FROM notes", "DELETE FROM projects"}) {
    if (auto ran = execute_sql(db, sql); !ran) {
      return std::unexpected("Could not replace existing Tickwell data: " + ran.error());
    }
  }

  auto saved = insert_all(
      db, data.projects,
      "INSERT INTO projects (id, name, description, notes, color, created_at, position) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      [](sqlite3_stmt* stmt, const Project& p, std::size_t i) {
        return first_failure(bind_record(stmt, p), sqlite3_bind_int64(stmt, 7, position(i)));
      },
      [](const Project& p) { return "Could not save project '" + p.name + "': "; }, false);
  if (!saved) return saved;

  saved = insert_all(
      db, data.tasks,
      "INSERT INTO tasks (id, project_id, title, note, due_date, priority, completed, created_at, "
      "completed_at, remind_at, repeat, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      [](sqlite3_stmt* stmt, const Task& t, std::size_t i) {
        return first_failure(bind_record(stmt, t), sqlite3_bind_int64(stmt, 12, position(i)));
      },
      [](const Task& t) { return "Could not save task '" + t.title + "': "; }, false);
  if (!saved) return saved;

  saved = insert_all(
      db, data.notes,
      "INSERT INTO notes (id, project_id, title, body, created_at, updated_at, position) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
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
