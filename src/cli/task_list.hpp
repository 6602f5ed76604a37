// `tickwell list`: the stored tasks, read without disturbing the running app.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "storage/records.hpp"
#include "storage/sqlite_handle.hpp"

namespace tickwell::cli {

// A stored task with the name of its project, which the listing shows.
struct ListedTask {
  storage::Task task;
  std::string project;

  bool operator==(const ListedTask&) const = default;
};

// A read-only connection to an existing database file: it never creates,
// migrates or writes anything, and in WAL mode it neither waits for the app's
// saves nor holds them up. A lock met while the app opens the file is waited
// for up to 5000 ms, as the app itself does.
std::expected<storage::Connection, std::string> open_database_read_only(const std::filesystem::path& file);

// The tasks in stored order: open ones only unless `query.all`, of one project
// when `query.project` names one (by name, else by id, in any letter case; an
// unknown project is an error). A database file that doesn't exist yet holds
// no tasks.
std::expected<std::vector<ListedTask>, std::string> read_tasks(const std::filesystem::path& database,
                                                               const ListQuery& query);

// Columns ID, PROJECT, DUE, PRIORITY, TITLE, aligned; REPEAT when a task has a
// rule, DONE with `all`.
std::string format_table(const std::vector<ListedTask>& tasks, bool all);

// One compact JSON object per task and line.
std::string format_json_lines(const std::vector<ListedTask>& tasks);

}  // namespace tickwell::cli
