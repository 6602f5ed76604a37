// Binding record fields to prepared statements, shared by the whole-workspace
// write and the change command, so both store a record the same way.
#pragma once

#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "records.hpp"
#include "sqlite_handle.hpp"

namespace tickwell::storage {

// Bindings borrow the text (SQLITE_STATIC): every bound string outlives the
// step that reads it, and skipping the copy matters on large workspaces.
inline int bind_text(sqlite3_stmt* stmt, int index, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
  return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

inline int bind_optional_text(sqlite3_stmt* stmt, int index, const std::optional<std::string>& text) {
  return text ? bind_text(stmt, index, *text) : sqlite3_bind_null(stmt, index);
}

// The first failing return code of a row's binds.
template <typename... Codes>
int first_failure(Codes... codes) {
  int result = SQLITE_OK;
  ((result = result == SQLITE_OK ? codes : result), ...);
  return result;
}

// A record's columns in table order from ?1 (the id) on; the position, when
// the statement has one, is the parameter after the last column.
inline int bind_record(sqlite3_stmt* stmt, const Project& p) {
  return first_failure(bind_text(stmt, 1, p.id), bind_text(stmt, 2, p.name), bind_text(stmt, 3, p.description),
                       bind_text(stmt, 4, p.notes), bind_text(stmt, 5, p.color), bind_text(stmt, 6, p.created_at));
}

inline int bind_record(sqlite3_stmt* stmt, const Task& t) {
  return first_failure(bind_text(stmt, 1, t.id), bind_text(stmt, 2, t.project_id), bind_text(stmt, 3, t.title),
                       bind_text(stmt, 4, t.note), bind_text(stmt, 5, t.due_date), bind_text(stmt, 6, t.priority),
                       sqlite3_bind_int(stmt, 7, t.completed ? 1 : 0), bind_text(stmt, 8, t.created_at),
                       bind_optional_text(stmt, 9, t.completed_at), bind_optional_text(stmt, 10, t.remind_at),
                       bind_optional_text(stmt, 11, t.repeat));
}

inline int bind_record(sqlite3_stmt* stmt, const Note& n) {
  return first_failure(bind_text(stmt, 1, n.id), bind_text(stmt, 2, n.project_id), bind_text(stmt, 3, n.title),
                       bind_text(stmt, 4, n.body), bind_text(stmt, 5, n.created_at), bind_text(stmt, 6, n.updated_at));
}

// The number of columns bind_record binds: the position's parameter is one more.
inline constexpr int column_count(const Project*) { return 6; }
inline constexpr int column_count(const Task*) { return 11; }
inline constexpr int column_count(const Note*) { return 6; }

}  // namespace tickwell::storage
