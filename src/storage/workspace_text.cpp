/*
 * Writes the workspace as one JSON object along two routes that must give the same bytes.
 * append_workspace_json walks records in memory and has CompactWriter put down their fields, while
 * append_stored_workspace_json steps SQLite rows and has RowsWriter follow the key and column
 * lists in kTables. A key added, renamed or moved on one route has to change on the other too.
 * Both append to the caller's string as they go, so a failure can leave an unusable tail there.
 * Text that is not valid UTF-8 doesn't stop the writing; it sets a flag that is looked at after
 * the last record.
 */
#include "workspace_text.hpp"

#include <string_view>
#include <vector>

#include "database.hpp"
#include "json_text.hpp"

namespace tickwell::storage {
namespace {

struct CompactWriter {
  std::string& out;
  // Set when append_json_string refuses a value and not cleared again, so one check at the end
  // covers the whole text.
  bool bad_text = false;

  // Names go out unescaped, so they have to be plain literals; only the value passes through
  // append_json_string. `first` leaves out the comma and belongs to an object's opening member.
  void member(std::string_view name, std::string_view value, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += name;
    out += "\":";
    if (!append_json_string(out, value)) bad_text = true;
  }

  // Puts a comma in front either way, so it can't write an object's first member.
  void optional_member(std::string_view name, const std::optional<std::string>& value) {
    if (value) return member(name, *value);
    out += ",\"";
    out += name;
    out += "\":null";
  }

  // Writes no comma before or after the list: the caller separates the lists. `write_record` fills
  // in what stands between the braces, and an empty vector gives `"name":[]`.
  template <typename Record, typename WriteRecord>
  void list(std::string_view name, const std::vector<Record>& records, WriteRecord write_record) {
    out += '"';
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (i > 0) out += ',';
      out += '{';
      write_record(records[i]);
      out += '}';
    }
    out += ']';
  }

  void project(const Project& p) {
    member("id", p.id, true);
    member("name", p.name);
    member("description", p.description);
    member("notes", p.notes);
    member("color", p.color);
    member("createdAt", p.created_at);
  }

  void task(const Task& t) {
    member("id", t.id, true);
    member("projectId", t.project_id);
    member("title", t.title);
    member("note", t.note);
    member("dueDate", t.due_date);
    member("priority", t.priority);
    // A bare JSON literal rather than a quoted string, so it bypasses member() and brings its own
    // comma.
    out += t.completed ? ",\"completed\":true" : ",\"completed\":false";
    member("createdAt", t.created_at);
    if (t.completed_at) {
      member("completedAt", *t.completed_at);
    } else {
      out += ",\"completedAt\":null";
    }
    optional_member("remindAt", t.remind_at);
    optional_member("repeat", t.repeat);
  }

  void note(const Note& n) {
    member("id", n.id, true);
    member("projectId", n.project_id);
    member("title", n.title);
    member("body", n.body);
    member("createdAt", n.created_at);
    member("updatedAt", n.updated_at);
  }
};

// Room for the records' texts and their keys, so the text grows once.
std::size_t estimate(const AppData& data) {
  // Covers the outer frame: `{"projects":[],"tasks":[],"notes":[]}` is 37 characters.
  std::size_t size = 64;
  for (const Project& p : data.projects) {
    // A project's keys, quotes, colons, commas and braces come to 74 characters, so 96 leaves a
    // little for escapes. This is only a size hint: text with many escapes can exceed it, and the
    // string then reallocates.
    size += 96 + p.id.size() + p.name.size() + p.description.size() + p.notes.size() + p.color.size() +
            p.created_at.size();
  }
  for (const Task& t : data.tasks) {
    size += 150 + t.id.size() + t.project_id.size() + t.title.size() + t.note.size() + t.due_date.size() +
            t.priority.size() + t.created_at.size() + (t.completed_at ? t.completed_at->size() : 0) +
            (t.remind_at ? t.remind_at->size() : 0) + (t.repeat ? t.repeat->size() : 0);
  }
  for (const Note& n : data.notes) {
    size += 96 + n.id.size() + n.project_id.size() + n.title.size() + n.body.size() + n.created_at.size() +
            n.updated_at.size();
  }
  return size;
}

// One table's rows as a list of objects: `keys` name the columns in order,
// with `kinds` saying how each is written. Reports a row it can't write
// (a column of another type) as false: read_data then gives the error.
enum class Column { text, optional_text, flag };

struct RowsWriter {
  std::string& out;
  bool bad_text = false;

  // False when a column holds what read_data would refuse.
  bool row(sqlite3_stmt* stmt, const std::vector<std::string_view>& keys, const std::vector<Column>& kinds) {
    out += '{';
    // The index serves three things at once: the key, its kind and the column number in the
    // SELECT. All three must keep the same order and length.
    for (std::size_t c = 0; c < keys.size(); ++c) {
      const int column = static_cast<int>(c);
      if (c > 0) out += ',';
      out += '"';
      out += keys[c];
      out += "\":";
      // Asked before the text is fetched, because SQLite leaves the type undefined once a value
      // has been converted.
      const int type = sqlite3_column_type(stmt, column);
      if (kinds[c] == Column::flag) {
        if (type != SQLITE_INTEGER) return false;
        out += sqlite3_column_int64(stmt, column) != 0 ? "true" : "false";
        continue;
      }
      // NULL passes only for an optional column; in a plain text column it falls through to the
      // type check below and fails the row.
      if (type == SQLITE_NULL && kinds[c] == Column::optional_text) {
        out += "null";
        continue;
      }
      if (type != SQLITE_TEXT) return false;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      // The byte count is taken after sqlite3_column_text, so it measures the UTF-8 form, and it
      // keeps text with an embedded NUL whole. The view is used at once, since the pointer lasts
      // only until the statement moves on.
      const std::string_view value(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
      if (!append_json_string(out, value)) bad_text = true;
    }
    out += '}';
    return true;
  }
};

// Describes one list of the output: its name, its query, and for each selected column the JSON key
// and the way to write it.
struct TableText {
  const char* list;
  const char* sql;
  std::vector<std::string_view> keys;
  std::vector<Column> kinds;
};

// The same columns and order as read_data's queries.
const TableText kTables[] = {
    {"projects", "SELECT id, name, description, notes, color, created_at FROM projects ORDER BY position",
     {"id", "name", "description", "notes", "color", "createdAt"},
     {Column::text, Column::text, Column::text, Column::text, Column::text, Column::text}},
    {"tasks",
     "SELECT id, project_id, title, note, due_date, priority, completed, created_at, completed_at, "
     "remind_at, repeat FROM tasks ORDER BY position",
     {"id", "projectId", "title", "note", "dueDate", "priority", "completed", "createdAt", "completedAt", "remindAt",
      "repeat"},
     {Column::text, Column::text, Column::text, Column::text, Column::text, Column::text, Column::flag, Column::text,
      Column::optional_text, Column::optional_text, Column::optional_text}},
    {"notes", "SELECT id, project_id, title, body, created_at, updated_at FROM notes ORDER BY position",
     {"id", "projectId", "title", "body", "createdAt", "updatedAt"},
     {Column::text, Column::text, Column::text, Column::text, Column::text, Column::text}},
};

}  // namespace

// The error read_data gives for the same rows; `otherwise` should that read
// pass after all.
std::string read_failure(sqlite3* db, std::string otherwise) {
  // Reads the whole workspace a second time, which only a load that has already failed pays for.
  auto read = read_data(db);
  return read ? std::move(otherwise) : std::move(read.error());
}

std::expected<bool, std::string> append_stored_workspace_json(std::string& out, sqlite3* db) {
  // One writer serves all the tables, so its bad_text speaks for the whole text.
  RowsWriter writer{out};
  // The text is about as large as the rows' pages: room for it up front
  // spares growing it (and copying it) a dozen times.
  if (auto pages = prepare_statement(db, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size");
      pages && sqlite3_step(pages->get()) == SQLITE_ROW) {
    // For example, 100 pages of 4096 bytes reserve 409600 more. If the size query fails, the load
    // goes on without the reservation.
    out.reserve(out.size() + static_cast<std::size_t>(sqlite3_column_int64(pages->get(), 0)));
  }
  out += '{';
  for (const TableText& table : kTables) {
    // Compares pointers, not text: only the first table has the first table's `list` pointer, so
    // the others get a comma.
    if (table.list != kTables[0].list) out += ',';
    out += '"';
    out += table.list;
    out += "\":[";
    auto query = prepare_statement(db, table.sql);
    if (!query) return std::unexpected(read_failure(db, "Could not read " + std::string(table.list) + ": " + query.error()));
    bool first = true;
    int rc = SQLITE_ROW;
    // The last result outlives the loop, as it alone tells the end of the rows (SQLITE_DONE) from
    // an error partway through.
    while ((rc = sqlite3_step(query->get())) == SQLITE_ROW) {
      if (!first) out += ',';
      first = false;
      if (!writer.row(query->get(), table.keys, table.kinds)) {
        // Ends this query before read_failure runs read_data's queries on the same connection.
        query->reset();
        return std::unexpected(read_failure(db, "Could not decode " + std::string(table.list)));
      }
    }
    if (rc != SQLITE_DONE) {
      // Copied before the reset and the second read, since later calls on the connection can
      // replace its message.
      const std::string message = sqlite_message(db);
      query->reset();
      return std::unexpected(read_failure(db, "Could not decode " + std::string(table.list) + ": " + message));
    }
    out += ']';
  }
  out += '}';
  return !writer.bad_text;
}

std::expected<void, std::string> append_workspace_json(std::string& out, const AppData& data) {
  // Counts what `out` already holds, because the text is appended to it.
  out.reserve(out.size() + estimate(data));
  CompactWriter w{out};
  out += '{';
  w.list("projects", data.projects, [&](const Project& p) { w.project(p); });
  out += ',';
  w.list("tasks", data.tasks, [&](const Task& t) { w.task(t); });
  out += ',';
  w.list("notes", data.notes, [&](const Note& n) { w.note(n); });
  out += '}';
  if (w.bad_text) return std::unexpected(std::string("the workspace holds text that is not valid UTF-8"));
  return {};
}

}  // namespace tickwell::storage
