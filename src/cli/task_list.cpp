#include "task_list.hpp"

#include <algorithm>
#include <system_error>

#include "storage/database.hpp"
#include "storage/records_json.hpp"
#include "storage/utf8.hpp"

namespace tickwell::cli {
namespace {

std::string column_text(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  if (!text) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

struct ProjectRow {
  std::string id;
  std::string name;
};

std::expected<std::vector<ProjectRow>, std::string> read_projects(sqlite3* db) {
  auto statement = storage::prepare_statement(db, "SELECT id, name FROM projects ORDER BY position");
  if (!statement) return std::unexpected("Could not read projects: " + statement.error());
  std::vector<ProjectRow> projects;
  for (;;) {
    const int rc = sqlite3_step(statement->get());
    if (rc == SQLITE_DONE) return projects;
    if (rc != SQLITE_ROW) return std::unexpected("Could not read projects: " + storage::sqlite_message(db));
    projects.push_back({column_text(statement->get(), 0), column_text(statement->get(), 1)});
  }
}

// The page's rule for a project named in a request: trimmed and in lower case,
// the first project with that name, else the first with that id.
std::optional<std::string> find_project_id(const std::vector<ProjectRow>& projects, std::string_view text) {
  const std::string wanted = storage::ascii_lower(storage::trim_white_space(text));
  if (wanted.empty()) return std::nullopt;
  for (const auto& project : projects) {
    if (storage::ascii_lower(project.name) == wanted) return project.id;
  }
  for (const auto& project : projects) {
    if (storage::ascii_lower(project.id) == wanted) return project.id;
  }
  return std::nullopt;
}

// The listing never migrates, so a file the app has not opened since tasks
// gained a reminder time and a repeat rule lacks their columns: they read as none.
std::expected<bool, std::string> has_reminder_columns(sqlite3* db) {
  auto statement = storage::prepare_statement(
      db, "SELECT count(*) FROM pragma_table_info('tasks') WHERE name IN ('remind_at', 'repeat')");
  if (!statement || sqlite3_step(statement->get()) != SQLITE_ROW) {
    return std::unexpected("Could not read tasks: " + storage::sqlite_message(db));
  }
  return sqlite3_column_int(statement->get(), 0) == 2;
}

std::string tasks_query(bool reminder_columns) {
  return std::string("SELECT t.id, t.project_id, p.name, t.title, t.note, t.due_date, t.priority, t.completed, "
                     "t.created_at, t.completed_at, ") +
         (reminder_columns ? "t.remind_at, t.repeat" : "NULL, NULL") +
         " FROM tasks t JOIN projects p ON p.id = t.project_id "
         "WHERE (?1 OR t.completed = 0) AND (?2 IS NULL OR t.project_id = ?2) ORDER BY t.position";
}

std::optional<std::string> optional_column_text(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  return column_text(statement, column);
}

std::expected<std::vector<ListedTask>, std::string> query_tasks(sqlite3* db, bool all,
                                                                const std::optional<std::string>& project_id) {
  const auto reminder_columns = has_reminder_columns(db);
  if (!reminder_columns) return std::unexpected(reminder_columns.error());
  auto statement = storage::prepare_statement(db, tasks_query(*reminder_columns));
  if (!statement) return std::unexpected("Could not read tasks: " + statement.error());
  sqlite3_bind_int(statement->get(), 1, all ? 1 : 0);
  if (project_id) {
    sqlite3_bind_text(statement->get(), 2, project_id->data(), static_cast<int>(project_id->size()),
                      SQLITE_TRANSIENT);
  }
  std::vector<ListedTask> tasks;
  for (;;) {
    const int rc = sqlite3_step(statement->get());
    if (rc == SQLITE_DONE) return tasks;
    if (rc != SQLITE_ROW) return std::unexpected("Could not read tasks: " + storage::sqlite_message(db));
    sqlite3_stmt* row = statement->get();
    ListedTask listed{
        .task =
            {
                .id = column_text(row, 0),
                .project_id = column_text(row, 1),
                .title = column_text(row, 3),
                .note = column_text(row, 4),
                .due_date = column_text(row, 5),
                .priority = column_text(row, 6),
                .completed = sqlite3_column_int(row, 7) != 0,
                .created_at = column_text(row, 8),
                .completed_at = optional_column_text(row, 9),
                .remind_at = optional_column_text(row, 10),
                .repeat = optional_column_text(row, 11),
            },
        .project = column_text(row, 2),
    };
    tasks.push_back(std::move(listed));
  }
}

// Text for one table cell: control characters (a newline in a title) would
// break the alignment, so they show as spaces.
std::string cell(std::string_view text) {
  std::string shown = storage::to_valid_utf8(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return shown;
}

// Width on a terminal, counted in code points (wide characters count as one).
std::size_t width(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::expected<storage::Connection, std::string> open_database_read_only(const std::filesystem::path& file) {
  // Creates nothing beside the file, so a listing leaves a database that a
  // newer version laid out exactly as it was.
  auto db = storage::open_database_file_read_only(file);
  if (!db) return db;
  // Reading through a memory map spares copying every page into SQLite's own
  // cache, which is most of the work of a one-off listing.
  sqlite3_exec(db->get(), "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
  return db;
}

std::expected<std::vector<ListedTask>, std::string> read_tasks(const std::filesystem::path& database,
                                                               const ListQuery& query) {
  std::error_code ec;
  if (!std::filesystem::exists(database, ec) && !ec) {
    if (query.project) return std::unexpected("No project named \"" + *query.project + "\"");
    return std::vector<ListedTask>{};
  }
  auto db = open_database_read_only(database);
  if (!db) return std::unexpected(db.error());

  // One read transaction: the projects and the tasks come from the same save.
  if (auto begun = storage::execute_sql(db->get(), "BEGIN"); !begun) {
    return std::unexpected("Could not read tasks: " + begun.error());
  }
  std::optional<std::string> project_id;
  if (query.project) {
    auto projects = read_projects(db->get());
    if (!projects) return std::unexpected(projects.error());
    project_id = find_project_id(*projects, *query.project);
    if (!project_id) return std::unexpected("No project named \"" + *query.project + "\"");
  }
  auto tasks = query_tasks(db->get(), query.all, project_id);
  storage::execute_sql(db->get(), "COMMIT");
  return tasks;
}

std::string format_table(const std::vector<ListedTask>& tasks, bool all) {
  if (tasks.empty()) return all ? "No tasks.\n" : "No open tasks.\n";
  // Columns before the title, which is last and needs no padding.
  struct Column {
    std::string_view heading;
    std::string_view (*value)(const ListedTask&);
    std::size_t width = 0;
  };
  std::vector<Column> columns{
      {"ID", [](const ListedTask& t) -> std::string_view { return t.task.id; }},
      {"PROJECT", [](const ListedTask& t) -> std::string_view { return t.project; }},
      {"DUE", [](const ListedTask& t) -> std::string_view { return t.task.due_date; }},
      {"PRIORITY", [](const ListedTask& t) -> std::string_view { return t.task.priority; }},
  };
  // Only a listing with a repeating task spends the width on the rule.
  if (std::ranges::any_of(tasks, [](const ListedTask& t) { return t.task.repeat && !t.task.repeat->empty(); })) {
    columns.push_back(
        {"REPEAT", [](const ListedTask& t) { return t.task.repeat ? std::string_view(*t.task.repeat) : std::string_view(); }});
  }
  if (all) columns.push_back({"DONE", [](const ListedTask& t) -> std::string_view { return t.task.completed ? "yes" : ""; }});

  // Cells are cleaned once and kept, so the widths are those of what is printed.
  std::vector<std::string> cells;
  cells.reserve(tasks.size() * columns.size());
  for (auto& column : columns) column.width = width(column.heading);
  for (const auto& task : tasks) {
    for (auto& column : columns) {
      cells.push_back(cell(column.value(task)));
      column.width = std::max(column.width, width(cells.back()));
    }
  }

  std::string out;
  auto append_row = [&](auto&& text_of, std::string_view title) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string_view text = text_of(i);
      out += text;
      out.append(columns[i].width - width(text) + 2, ' ');
    }
    out += title;
    out += '\n';
  };
  append_row([&](std::size_t i) { return columns[i].heading; }, "TITLE");
  for (std::size_t row = 0; row < tasks.size(); ++row) {
    append_row([&](std::size_t i) -> std::string_view { return cells[row * columns.size() + i]; },
               cell(tasks[row].task.title));
  }
  return out;
}

std::string format_json_lines(const std::vector<ListedTask>& tasks) {
  std::string out;
  for (const auto& [task, project] : tasks) {
    storage::OrderedJson line{
        {"id", task.id},
        {"projectId", task.project_id},
        {"project", project},
        {"title", task.title},
        {"note", task.note},
        {"dueDate", task.due_date},
        {"priority", task.priority},
        {"completed", task.completed},
        {"createdAt", task.created_at},
        {"completedAt", task.completed_at ? storage::OrderedJson(*task.completed_at) : storage::OrderedJson()},
        {"remindAt", task.remind_at ? storage::OrderedJson(*task.remind_at) : storage::OrderedJson()},
        {"repeat", task.repeat ? storage::OrderedJson(*task.repeat) : storage::OrderedJson()},
    };
    out += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '\n';
  }
  return out;
}

}  // namespace tickwell::cli
