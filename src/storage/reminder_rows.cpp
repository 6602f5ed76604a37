/*
 * Answers the reminder and due-day queries over the tasks table. Each reader opens the database
 * for reading, prepares one statement, binds its parameters and steps it to the end, copying the
 * columns into plain rows. Nothing is kept between calls, and the statement, declared after the
 * database handle, is destroyed before it. Completed tasks are left out by every query. A failure
 * at any step comes back as text instead of rows.
 */
#include "reminder_rows.hpp"

#include <climits>

#include "database.hpp"

namespace tickwell::storage {
namespace {

// A NULL column reads as an empty string. The text is copied because SQLite's pointer holds only
// until the next step or the statement's end. The byte count is asked for after the text, so it
// matches the UTF-8 form just fetched.
std::string column_text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// The size is tested before the cast to int, which could otherwise turn a huge length into a wrong
// one. SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text need not outlive the
// call.
bool bind_text(sqlite3_stmt* stmt, int index, std::string_view text) {
  return text.size() <= static_cast<std::size_t>(INT_MAX) &&
         sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// Returns the statement with ?1 already bound. Errors carry no lead here; the caller adds its own.
std::expected<Statement, std::string> prepare_with_text(sqlite3* db, std::string_view sql, std::string_view text) {
  auto stmt = prepare_statement(db, sql);
  if (!stmt) return stmt;
  if (!bind_text(stmt->get(), 1, text)) return std::unexpected(sqlite_message(db));
  return stmt;
}

// The comparisons on remind_at skip NULLs, which lets the partial index on it
// (database_schema.hpp) serve.
constexpr std::string_view kReminderSelect =
    "SELECT t.id, t.title, p.name, t.due_date, t.remind_at FROM tasks t JOIN projects p ON p.id = t.project_id ";
const std::string kReminderLead = "Could not read the reminders: ";

std::expected<std::vector<ReminderRow>, std::string> reminder_rows(sqlite3* db, sqlite3_stmt* query) {
  std::vector<ReminderRow> rows;
  int rc = SQLITE_ROW;
  // The loop also ends on an error, so only SQLITE_DONE means all rows were read; otherwise the
  // rows gathered so far are dropped.
  while ((rc = sqlite3_step(query)) == SQLITE_ROW) {
    rows.push_back(ReminderRow{column_text(query, 0), column_text(query, 1), column_text(query, 2),
                               column_text(query, 3), column_text(query, 4)});
  }
  if (rc != SQLITE_DONE) return std::unexpected(kReminderLead + sqlite_message(db));
  return rows;
}

}  // namespace

std::expected<std::vector<ReminderRow>, std::string> read_reminder_rows(const Context& context,
                                                                        std::string_view since,
                                                                        std::string_view until) {
  auto db = open_database_for_reading(context);
  if (!db) return std::unexpected(std::move(db.error()));
  // Text comparison gives time order because the format has fixed width with the largest unit
  // first: "2024-03-09T23:00" sorts before "2024-03-10T07:00".
  auto query = prepare_statement(db->get(), std::string(kReminderSelect) +
                                                "WHERE t.remind_at >= ?1 AND t.remind_at <= ?2 AND t.completed = 0 "
                                                "ORDER BY t.remind_at");
  if (!query) return std::unexpected(kReminderLead + query.error());
  if (!bind_text(query->get(), 1, since) || !bind_text(query->get(), 2, until)) {
    return std::unexpected(kReminderLead + sqlite_message(db->get()));
  }
  return reminder_rows(db->get(), query->get());
}

std::expected<std::vector<ReminderRow>, std::string> read_reminder_keys(const Context& context,
                                                                        std::string_view since,
                                                                        std::string_view until) {
  auto db = open_database_for_reading(context);
  if (!db) return std::unexpected(std::move(db.error()));
  auto query = prepare_statement(db->get(),
                                 "SELECT id, remind_at FROM tasks "
                                 "WHERE remind_at >= ?1 AND remind_at <= ?2 AND completed = 0 ORDER BY remind_at");
  if (!query) return std::unexpected(kReminderLead + query.error());
  if (!bind_text(query->get(), 1, since) || !bind_text(query->get(), 2, until)) {
    return std::unexpected(kReminderLead + sqlite_message(db->get()));
  }
  std::vector<ReminderRow> rows;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(query->get())) == SQLITE_ROW) {
    // Title, project and due date stay empty, as the query does not join projects or select them.
    rows.push_back(ReminderRow{.task_id = column_text(query->get(), 0), .remind_at = column_text(query->get(), 1)});
  }
  if (rc != SQLITE_DONE) return std::unexpected(kReminderLead + sqlite_message(db->get()));
  return rows;
}

std::expected<std::vector<ReminderRow>, std::string> read_next_reminder_rows(const Context& context,
                                                                             std::string_view after, int limit) {
  auto db = open_database_for_reading(context);
  if (!db) return std::unexpected(std::move(db.error()));
  // The strict > leaves out tasks at exactly `after`, including others sharing that minute. A
  // limit of 0 gives no rows, and SQLite takes a negative one as no limit.
  auto query = prepare_statement(db->get(), std::string(kReminderSelect) +
                                                "WHERE t.remind_at > ?1 AND t.completed = 0 "
                                                "ORDER BY t.remind_at LIMIT ?2");
  if (!query) return std::unexpected(kReminderLead + query.error());
  if (!bind_text(query->get(), 1, after) || sqlite3_bind_int(query->get(), 2, limit) != SQLITE_OK) {
    return std::unexpected(kReminderLead + sqlite_message(db->get()));
  }
  return reminder_rows(db->get(), query->get());
}

std::expected<std::vector<DueRow>, std::string> read_due_rows(const Context& context, std::string_view day) {
  auto db = open_database_for_reading(context);
  if (!db) return std::unexpected(std::move(db.error()));
  const std::string lead = "Could not read the tasks due: ";
  // The empty string sorts before every date, so without the <> '' test tasks with an empty due
  // date would count as due. A NULL due date fails the comparison too.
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
