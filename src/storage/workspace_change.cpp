// The change command's transaction: only the rows a change names are touched.
//
// Positions are order keys only. New records at the end and at the front get
// a position one stride beyond the last or first; a record placed between
// two others gets one between theirs. Only when two neighbours leave no room
// is the list renumbered, with the stride between neighbours.
#include "workspace_change.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "backups.hpp"
#include "database.hpp"
#include "inbox_taken.hpp"
#include "record_names.hpp"
#include "row_binding.hpp"
#include "snapshot_refresh.hpp"

namespace tickwell::storage {
namespace {

constexpr sqlite3_int64 kPositionStride = 1 << 16;

// The statements of one list; `kind` names its records in error texts.
struct ListSql {
  std::string_view table;
  std::string_view kind;
  const char* update;  // all columns but the position, WHERE id = ?1
  const char* insert;  // all columns and the position
};

constexpr ListSql kProjects{
    "projects", "project",
    "UPDATE projects SET name = ?2, description = ?3, notes = ?4, color = ?5, created_at = ?6 WHERE id = ?1",
    "INSERT INTO projects (id, name, description, notes, color, created_at, position) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"};
constexpr ListSql kTasks{
    "tasks", "task",
    "UPDATE tasks SET project_id = ?2, title = ?3, note = ?4, due_date = ?5, priority = ?6, completed = ?7, "
    "created_at = ?8, completed_at = ?9, remind_at = ?10, repeat = ?11 WHERE id = ?1",
    "INSERT INTO tasks (id, project_id, title, note, due_date, priority, completed, created_at, completed_at, "
    "remind_at, repeat, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"};
constexpr ListSql kNotes{
    "notes", "note",
    "UPDATE notes SET project_id = ?2, title = ?3, body = ?4, created_at = ?5, updated_at = ?6 WHERE id = ?1",
    "INSERT INTO notes (id, project_id, title, body, created_at, updated_at, position) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"};

using Result = std::expected<void, std::string>;

std::string refused(std::string_view reason) { return "Could not save the changes: " + std::string(reason); }

std::string in_quotes(std::string_view id) { return "'" + std::string(id) + "'"; }

// The lead text a failing put reports, as a whole-workspace save does.
std::string save_lead(const Project& p) { return "Could not save project '" + p.name + "': "; }
std::string save_lead(const Task& t) { return "Could not save task '" + t.title + "': "; }
std::string save_lead(const Note&) { return "Could not save a project note: "; }
bool lead_shows_title(const Project&) { return true; }
bool lead_shows_title(const Task&) { return true; }
bool lead_shows_title(const Note&) { return false; }

template <typename Record>
std::string put_failure(const Record& record, const std::string& message) {
  return save_lead(record) + message + " (in " + record_name(record, !lead_shows_title(record)) + ")";
}

// Checks that need no database: no id twice in one put, none both put and removed.
template <typename Record>
Result check_ids(const ListChange<Record>& change, const ListSql& sql) {
  std::set<std::string_view> put;
  for (const Record& record : change.put) {
    if (!put.insert(record.id).second) {
      return std::unexpected(refused(std::string(sql.kind) + " " + in_quotes(record.id) + " is put twice"));
    }
  }
  for (const std::string& id : change.remove) {
    if (put.contains(id)) {
      return std::unexpected(refused(std::string(sql.kind) + " " + in_quotes(id) + " is both put and removed"));
    }
  }
  return {};
}

// One statement prepared for the whole change, reset after each use.
struct Query {
  sqlite3* db;
  Statement stmt;

  static std::expected<Query, std::string> prepare(sqlite3* db, const std::string& text) {
    auto stmt = prepare_statement(db, text);
    if (!stmt) return std::unexpected(refused(stmt.error()));
    return Query{db, std::move(*stmt)};
  }
  sqlite3_stmt* get() const { return stmt.get(); }
  // Runs it; SQLITE_ROW or SQLITE_DONE, anything else is a failure.
  int step() { return sqlite3_step(stmt.get()); }
  void reset() {
    sqlite3_reset(stmt.get());
    sqlite3_clear_bindings(stmt.get());
  }
};

// A single integer, or none for NULL or no row; the error is SQLite's message.
std::expected<std::optional<sqlite3_int64>, std::string> single_integer(Query& query) {
  const int rc = query.step();
  std::optional<sqlite3_int64> value;
  if (rc == SQLITE_ROW && sqlite3_column_type(query.get(), 0) != SQLITE_NULL) {
    value = sqlite3_column_int64(query.get(), 0);
  } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    const std::string message = sqlite_message(query.db);
    query.reset();
    return std::unexpected(message);
  }
  query.reset();
  return value;
}

std::expected<bool, std::string> exists(sqlite3* db, std::string_view table, std::string_view id) {
  auto query = Query::prepare(db, "SELECT 1 FROM " + std::string(table) + " WHERE id = ?1");
  if (!query) return std::unexpected(query.error());
  bind_text(query->get(), 1, id);
  auto found = single_integer(*query);
  if (!found) return std::unexpected(refused(found.error()));
  return found->has_value();
}

Result remove_rows(sqlite3* db, const std::vector<std::string>& ids, const ListSql& sql) {
  if (ids.empty()) return {};
  auto remove = Query::prepare(db, "DELETE FROM " + std::string(sql.table) + " WHERE id = ?1");
  if (!remove) return std::unexpected(remove.error());
  for (const std::string& id : ids) {
    bind_text(remove->get(), 1, id);
    if (remove->step() != SQLITE_DONE) {
      const std::string message = sqlite_message(db);
      return std::unexpected(refused("could not remove " + std::string(sql.kind) + " " + in_quotes(id) + ": " + message));
    }
    remove->reset();
  }
  return {};
}

// The project a task or note names must be in the result; projects are put
// before tasks and notes, so a new one counts.
Result check_project(sqlite3*, const Project&) { return {}; }
template <typename Record>
Result check_project(sqlite3* db, const Record& record) {
  auto found = exists(db, "projects", record.project_id);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::unexpected(put_failure(record, "its project " + in_quotes(record.project_id) + " is not in the workspace"));
  return {};
}

// Replaces each record in place, or adds it after the last one.
template <typename Record>
Result put_rows(sqlite3* db, const std::vector<Record>& records, const ListSql& sql) {
  if (records.empty()) return {};
  auto update = Query::prepare(db, sql.update);
  if (!update) return std::unexpected(update.error());
  std::optional<Query> insert;
  std::optional<sqlite3_int64> next_end;
  const int position_parameter = column_count(static_cast<const Record*>(nullptr)) + 1;
  for (const Record& record : records) {
    if (auto checked = check_project(db, record); !checked) return checked;
    if (const int rc = bind_record(update->get(), record); rc != SQLITE_OK) {
      return std::unexpected(put_failure(record, sqlite3_errstr(rc)));
    }
    if (update->step() != SQLITE_DONE) return std::unexpected(put_failure(record, sqlite_message(db)));
    update->reset();
    if (sqlite3_changes(db) > 0) continue;

    if (!insert) {
      auto prepared = Query::prepare(db, sql.insert);
      if (!prepared) return std::unexpected(prepared.error());
      insert.emplace(std::move(*prepared));
      auto last = Query::prepare(db, "SELECT max(position) FROM " + std::string(sql.table));
      if (!last) return std::unexpected(last.error());
      auto max = single_integer(*last);
      if (!max) return std::unexpected(refused(max.error()));
      next_end = *max ? **max + kPositionStride : 0;
    }
    const int rc = first_failure(bind_record(insert->get(), record),
                                 sqlite3_bind_int64(insert->get(), position_parameter, *next_end));
    if (rc != SQLITE_OK) return std::unexpected(put_failure(record, sqlite3_errstr(rc)));
    if (insert->step() != SQLITE_DONE) return std::unexpected(put_failure(record, sqlite_message(db)));
    insert->reset();
    *next_end += kPositionStride;
  }
  return {};
}

// Removing a project would take its tasks and notes with it (the foreign
// keys cascade), so one that still has any in the result is refused.
Result remove_projects(sqlite3* db, const std::vector<std::string>& ids) {
  if (ids.empty()) return {};
  auto in_use = Query::prepare(db,
                               "SELECT EXISTS(SELECT 1 FROM tasks WHERE project_id = ?1) OR "
                               "EXISTS(SELECT 1 FROM notes WHERE project_id = ?1)");
  if (!in_use) return std::unexpected(in_use.error());
  for (const std::string& id : ids) {
    bind_text(in_use->get(), 1, id);
    auto used = single_integer(*in_use);
    if (!used) return std::unexpected(refused(used.error()));
    if (*used && **used != 0) {
      return std::unexpected(refused("project " + in_quotes(id) + " is removed while tasks or notes of it remain"));
    }
  }
  return remove_rows(db, ids, kProjects);
}

// Rewrites the list's positions with the stride between neighbours, in order.
Result renumber(sqlite3* db, const ListSql& sql) {
  const std::string table(sql.table);
  const std::string text = "UPDATE " + table + " SET position = ordered.n * " + std::to_string(kPositionStride) +
                           " FROM (SELECT id, row_number() OVER (ORDER BY position) - 1 AS n FROM " + table +
                           ") AS ordered WHERE " + table + ".id = ordered.id";
  if (auto ran = execute_sql(db, text.c_str()); !ran) {
    return std::unexpected(refused("could not order the " + table + ": " + ran.error()));
  }
  return {};
}

// Moves each record to just after its `after`, in the order given.
Result place_rows(sqlite3* db, const std::vector<Placement>& placements, const ListSql& sql) {
  if (placements.empty()) return {};
  const std::string table(sql.table);
  auto position_of = Query::prepare(db, "SELECT position FROM " + table + " WHERE id = ?1");
  auto first_other = Query::prepare(db, "SELECT min(position) FROM " + table + " WHERE id <> ?1");
  auto next_other =
      Query::prepare(db, "SELECT min(position) FROM " + table + " WHERE position > ?2 AND id <> ?1");
  auto move = Query::prepare(db, "UPDATE " + table + " SET position = ?2 WHERE id = ?1");
  for (auto* query : {&position_of, &first_other, &next_other, &move}) {
    if (!*query) return std::unexpected(query->error());
  }
  const auto position = [&](const std::string& id) -> std::expected<std::optional<sqlite3_int64>, std::string> {
    bind_text(position_of->get(), 1, id);
    auto found = single_integer(*position_of);
    if (!found) return std::unexpected(refused(found.error()));
    return *found;
  };

  for (const Placement& placement : placements) {
    auto own = position(placement.id);
    if (!own) return std::unexpected(own.error());
    if (!*own) {
      return std::unexpected(refused("cannot place " + std::string(sql.kind) + " " + in_quotes(placement.id) +
                                     ": it is not in the " + table));
    }
    std::optional<sqlite3_int64> after;
    if (placement.after) {
      auto found = position(*placement.after);
      if (!found) return std::unexpected(found.error());
      if (!*found) {
        return std::unexpected(refused("cannot place " + std::string(sql.kind) + " " + in_quotes(placement.id) +
                                       " after " + in_quotes(*placement.after) + ": it is not in the " + table));
      }
      if (*placement.after == placement.id) continue;  // already just after itself
      after = *found;
    }

    std::optional<sqlite3_int64> target;
    for (int attempt = 0; attempt < 2 && !target; ++attempt) {
      if (attempt == 1) {
        if (auto done = renumber(db, sql); !done) return done;
        if (after) {
          auto again = position(*placement.after);
          if (!again) return std::unexpected(again.error());
          after = *again;
        }
      }
      Query& neighbour = after ? *next_other : *first_other;
      bind_text(neighbour.get(), 1, placement.id);
      if (after) sqlite3_bind_int64(neighbour.get(), 2, *after);
      auto next = single_integer(neighbour);
      if (!next) return std::unexpected(refused(next.error()));
      if (!after) {
        target = *next ? **next - kPositionStride : 0;
      } else if (!*next) {
        target = *after + kPositionStride;
      } else if (**next - *after >= 2) {
        target = *after + (**next - *after) / 2;
      }
    }
    if (!target) return std::unexpected(refused("could not order the " + table));
    bind_text(move->get(), 1, placement.id);
    sqlite3_bind_int64(move->get(), 2, *target);
    if (move->step() != SQLITE_DONE) {
      return std::unexpected(refused("could not place " + std::string(sql.kind) + " " + in_quotes(placement.id) +
                                     ": " + sqlite_message(db)));
    }
    move->reset();
  }
  return {};
}

Result apply_rows(sqlite3* db, const WorkspaceChange& change) {
  // Removals of tasks and notes first, so that a project whose last tasks
  // leave with this change can go too; projects are put before the tasks and
  // notes that may name them, and removed only once those are in place.
  if (auto done = remove_rows(db, change.tasks.remove, kTasks); !done) return done;
  if (auto done = remove_rows(db, change.notes.remove, kNotes); !done) return done;
  if (auto done = put_rows(db, change.projects.put, kProjects); !done) return done;
  if (auto done = put_rows(db, change.tasks.put, kTasks); !done) return done;
  if (auto done = put_rows(db, change.notes.put, kNotes); !done) return done;
  if (auto done = remove_projects(db, change.projects.remove); !done) return done;
  if (auto done = place_rows(db, change.projects.place, kProjects); !done) return done;
  if (auto done = place_rows(db, change.tasks.place, kTasks); !done) return done;
  if (auto done = place_rows(db, change.notes.place, kNotes); !done) return done;
  if (auto ran = execute_sql(db, "INSERT OR REPLACE INTO metadata (key, value) VALUES ('initialized', '1')"); !ran) {
    return std::unexpected("Could not mark the database as initialized: " + ran.error());
  }
  return mark_snapshot_pending(db);
}

}  // namespace

std::expected<void, std::string> apply_changes(sqlite3* db, const WorkspaceChange& change,
                                               std::span<const std::string> handled_requests) {
  if (auto checked = check_ids(change.projects, kProjects); !checked) return checked;
  if (auto checked = check_ids(change.tasks, kTasks); !checked) return checked;
  if (auto checked = check_ids(change.notes, kNotes); !checked) return checked;
  if (change.empty() && handled_requests.empty()) return {};

  if (auto began = execute_sql(db, "BEGIN DEFERRED"); !began) {
    return std::unexpected("Could not start a database transaction: " + began.error());
  }
  Result applied = change.empty() ? Result{} : apply_rows(db, change);
  if (applied) applied = acknowledge_taken_requests(db, handled_requests);
  if (applied) {
    if (auto committed = execute_sql(db, "COMMIT"); !committed) {
      applied = std::unexpected("Could not commit Tickwell data: " + committed.error());
    }
  }
  if (!applied) rollback_if_open(db);
  return applied;
}

std::expected<void, std::string> save_changes(const Context& context, const WorkspaceChange& change,
                                              std::span<const std::string> handled_requests) {
  auto db = open_database(context);
  if (!db) return std::unexpected(std::move(db.error()));
  if (auto applied = apply_changes(db->get(), change, handled_requests); !applied) return applied;
  db->reset();
  if (change.empty()) return {};
  // Written from the stored rows, and read only when a backup is due.
  run_automatic_backup(context, [&context]() -> std::expected<AppData, std::string> {
    auto stored = open_database_for_reading(context);
    if (!stored) return std::unexpected(stored.error());
    return read_data(stored->get());
  });
  return {};
}

}  // namespace tickwell::storage
