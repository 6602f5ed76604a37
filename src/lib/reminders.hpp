// Reminders as the core keeps them: the settings and marks in the metadata
// table, the two commands of the settings panel, and the check that says what
// to show now and when to look again. Toolkit-free: the shell sends the
// notifications and keeps the one timer.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app.hpp"
#include "reminder_schedule.hpp"

namespace tickwell {

inline constexpr std::string_view kReminderEvent = "reminder";

// Settings and marks in the metadata table. Switches are "1" or "0".
inline constexpr std::string_view kShowRemindersSetting = "reminders_show";
inline constexpr std::string_view kDailySummarySetting = "reminders_daily_summary";
inline constexpr std::string_view kSummaryTimeSetting = "reminders_summary_time";
// The reminders already shown or silenced, one a line: "{remindAt} {task id}".
inline constexpr std::string_view kRemindersFiredKey = "reminders_fired";
// The day ("YYYY-MM-DD") of the last daily summary.
inline constexpr std::string_view kSummaryShownKey = "reminders_summary_shown";

// Stored values that can't be read fall back to the defaults.
ReminderSettings read_reminder_settings(const App& app);

// {"showReminders", "dailySummary", "summaryTime", "notificationsAvailable"}, in that order.
nlohmann::ordered_json to_json(const ReminderSettings& settings, bool notifications_available);

// What set_reminder_settings was given; none keeps the stored value.
struct ReminderSettingsChange {
  std::optional<bool> show_reminders;
  std::optional<bool> daily_summary;
  std::optional<std::string> summary_time;
};

// Refuses a summary time that isn't "HH:MM" before storing anything. A summary
// turned on, or moved, to a time already past today starts tomorrow: the one
// for today would otherwise pop up the moment it is set. Re-arms on success.
std::expected<void, std::string> change_reminder_settings(const App& app, const ReminderSettingsChange& change);

std::string encode_reminder_marks(const ReminderMarks& marks);
// Lines that can't be read are skipped.
ReminderMarks decode_reminder_marks(std::string_view fired, std::string summary_day);

// What one look at the reminders found.
struct ReminderCheck {
  std::vector<ReminderNotice> notices;  // to show now, the summary last
  std::optional<std::int64_t> wake_in;  // seconds until the next look; none: nothing to wait for
};

// Reads the open tasks' reminders, the marks and the settings, decides at the
// reminder clock's present moment, and stores the new marks before answering,
// so a notice is never shown twice. Read failures give an empty check.
ReminderCheck check_reminders(const App& app);

// The user chose an action on a notification of `task_id` (empty for the daily
// summary). "open" shows the window and, for a task, tells the page to open
// it; "done" tells the page to cross the task off and leaves the window as it is.
void handle_reminder_action(const App& app, std::string_view action, const std::string& task_id);

// The reminder clock under automation: the system clock moved by the whole
// seconds (signed decimal) written in `file`, read at every look, so a test
// can move it while the program runs. A missing or unreadable file moves nothing.
storage::Clock shifted_reminder_clock(std::string file);

}  // namespace tickwell
