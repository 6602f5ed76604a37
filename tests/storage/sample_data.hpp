// A small workspace for storage tests: ids out of sorted order, one task done.
#pragma once

#include <optional>

#include "storage/records.hpp"

namespace tickwell::test {

inline storage::AppData sample_workspace() {
  storage::AppData data;
  data.projects = {
      {"project-b", "Work", "Office things", "", "#3366ff", "2024-01-02T10:00:00.000Z"},
      {"project-a", "Home", "", "", "#22aa55", "2024-01-01T09:00:00.000Z"},
  };
  // The fields are given by position, so their order must match the struct's; members after
  // completed_at keep their defaults. task-1 is the done one and carries a completion time, while
  // the two open tasks have none.
  data.tasks = {
      {"task-3", "project-a", "Water plants", "", "", "low", false, "2024-01-03T08:00:00.000Z",
       std::nullopt},
      {"task-1", "project-b", "Send report", "Quarterly", "2024-02-01", "high", true,
       "2024-01-02T11:00:00.000Z", "2024-01-05T12:00:00.000Z"},
      {"task-2", "project-b", "Book room", "", "2024-02-03", "medium", false,
       "2024-01-02T12:00:00.000Z", std::nullopt},
  };
  // note-1 has an empty title and body, so code that drops empty text would show up against this
  // data.
  data.notes = {
      {"note-2", "project-b", "Agenda", "- item", "2024-01-04T08:00:00.000Z",
       "2024-01-04T09:00:00.000Z"},
      {"note-1", "project-a", "", "", "2024-01-03T08:00:00.000Z", "2024-01-03T08:00:00.000Z"},
  };
  return data;
}

}  // namespace tickwell::test
