// Small workspaces and file helpers for the tests of backups, sync and inbox.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/records.hpp"

namespace tickwell::test {

// One project with one open task, one done task and one note.
inline storage::AppData small_workspace() {
  storage::AppData data;
  data.projects.push_back({.id = "p1", .name = "Home", .description = "Chores", .notes = "",
                           .color = "#aabbcc", .created_at = "2024-01-01T00:00:00.000Z"});
  // Tests reach these by position: tasks[0] is the open one and tasks[1] the done one. Neither
  // sets a reminder or repeat rule. The snapshot tests also spell these values out as JSON text,
  // so a change here must be made there too.
  data.tasks.push_back({.id = "t1", .project_id = "p1", .title = "Buy milk", .note = "",
                        .due_date = "2024-02-01", .priority = "low", .completed = false,
                        .created_at = "2024-01-02T00:00:00.000Z", .completed_at = std::nullopt});
  data.tasks.push_back({.id = "t2", .project_id = "p1", .title = "Fix door", .note = "hinge",
                        .due_date = "", .priority = "high", .completed = true,
                        .created_at = "2024-01-03T00:00:00.000Z",
                        .completed_at = "2024-01-04T00:00:00.000Z"});
  data.notes.push_back({.id = "n1", .project_id = "p1", .title = "Plan", .body = "# Ideas",
                        .created_at = "2024-01-05T00:00:00.000Z",
                        .updated_at = "2024-01-06T00:00:00.000Z"});
  return data;
}

inline void write_text(const std::filesystem::path& path, const std::string& bytes) {
  // Binary mode keeps line endings as given. The temporary stream closes at the end of the
  // statement, so the bytes are handed over before the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_text(const std::filesystem::path& path) {
  // A file that can't be opened reads as an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted; empty when it doesn't exist.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms report failure without throwing, and an error ends the loop with the
  // names gathered so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // Directory iteration has no specified order, so tests comparing whole lists need the sort.
  std::ranges::sort(names);
  return names;
}

}  // namespace tickwell::test
