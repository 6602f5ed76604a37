#include "reminder_rows.hpp"

#include <climits>

#include "database.hpp"

namespace tickwell::storage {
namespace {

std::string column_text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

std::expected<Statement, std::string> prepare_with_text(sqlite3* db, std::string_view sql, std::string_view text) {
  auto stmt = prepare_statement(db, sql);
  if (!stmt) return stmt;
  if (text.size() > static_cast<std::size_t>(INT_MAX) ||
      sqlite3_bind_text(stmt->get(), 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    return std::unexpected(sqlite_message(db));
  }
  return stmt;
}

}  // namespace

std::expected<std::vector<ReminderRow>, std::string> read_reminder_rows(const Context& context,
                                                                        std::string_view since) {
  auto db = open_database_for_reading(context);
  if (!db) return std::unexpected(std::move(db.error()));
  const std::string lead = "Could not read the reminders: ";
  // The comparison skips NULLs and lets the partial index on remind_at serve.
  auto query = prepare_with_text(db->get(),
                                 "SELECT t.id, t.title, p.name, t.due_date, t.remind_at FROM tasks t "
                                 "JOIN projects p ON p.id = t.project_id "
                                 "WHERE t.remind_at >= ?1 AND t.completed = 0 ORDER BY t.remind_at",
                                 since);
  if (!query) return std::unexpected(lead + query.error());
  std::vector<ReminderRow> rows;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(query->get())) == SQLITE_ROW) {
    sqlite3_stmt* s = query->get();
    rows.push_back(ReminderRow{column_text(s, 0), column_text(s, 1), column_text(s, 2), column_text(s, 3),
                               column_text(s, 4)});
  }
  if (rc != SQLITE_DONE) return std::unexpected(lead + sqlite_message(db->get()));
  return rows;
}

std::expected<std::vector<DueRow>, std::string> read_due_rows(const Context& context, std::string_view day) {
  auto db = open_database_for_reading(context);
  if (!db) return std::unexpected(std::move(db.error()));
  const std::string lead = "Could not read the tasks due: ";
  auto query = prepare_with_text(db->get(),
                                 "SELECT title, due_date FROM tasks WHERE completed = 0 AND due_date <> '' "
                                 "AND due_date <= ?1 ORDER BY due_date, position",
                                 day);
  if (!query) return std::unexpected(lead + query.error());
  std::vector<DueRow> rows;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(query->get())) == SQLITE_ROW) {
    rows.push_back(DueRow{column_text(query->get(), 0), column_text(query->get(), 1)});
  }
  if (rc != SQLITE_DONE) return std::unexpected(lead + sqlite_message(db->get()));
  return rows;
}

}  // namespace tickwell::storage
