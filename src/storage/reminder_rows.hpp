// The rows the reminder scheduler reads: open tasks with a reminder time, and
// open tasks due by a day, for the daily summary.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "context.hpp"

namespace tickwell::storage {

// An open task with a reminder time, with its project's name.
struct ReminderRow {
  std::string task_id;
  std::string title;
  std::string project;
  std::string due_date;
  std::string remind_at;

  bool operator==(const ReminderRow&) const = default;
};

struct DueRow {
  std::string title;
  std::string due_date;

  bool operator==(const DueRow&) const = default;
};

// Open tasks whose remind_at ("YYYY-MM-DDTHH:MM") is from `since` to `until`,
// both included, earliest first.
std::expected<std::vector<ReminderRow>, std::string> read_reminder_rows(const Context& context,
                                                                        std::string_view since,
                                                                        std::string_view until);

// The same with only `task_id` and `remind_at` filled in: read from the index
// alone, for telling which of them are still to be shown.
std::expected<std::vector<ReminderRow>, std::string> read_reminder_keys(const Context& context,
                                                                        std::string_view since,
                                                                        std::string_view until);

// The first `limit` open tasks whose remind_at comes after `after`, earliest first.
std::expected<std::vector<ReminderRow>, std::string> read_next_reminder_rows(const Context& context,
                                                                             std::string_view after, int limit);

// Open tasks due on `day` ("YYYY-MM-DD") or before, by due date and then list order.
std::expected<std::vector<DueRow>, std::string> read_due_rows(const Context& context, std::string_view day);

}  // namespace tickwell::storage
