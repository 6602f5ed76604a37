// Deciding what the reminder scheduler does at a given moment: which
// reminders to show now, which to let go, whether the daily summary is due
// and when to wake next. Pure: the caller reads the tasks, the marks and the
// settings, and keeps time.
//
// Times here are local wall-clock seconds ("civil" seconds: the local date and
// time counted as if it were UTC), since reminders are written as local times.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/reminder_rows.hpp"

namespace tickwell {

// A reminder that fell due this long ago and was never shown (the program was
// not running) is still shown; an older one is let go without a word.
inline constexpr std::int64_t kMissedReminderWindow = 7 * 24 * 60 * 60;

// How many titles the daily summary lists before "and N more".
inline constexpr std::size_t kSummaryTitles = 5;

// An open task with a reminder time, as stored, with its project's name.
using ReminderTask = storage::ReminderRow;
// An open task with a due date ("YYYY-MM-DD"), for the daily summary.
using DueTask = storage::DueRow;

struct ReminderSettings {
  bool show_reminders = true;
  bool daily_summary = false;
  std::string summary_time = "09:00";  // "HH:MM"

  bool operator==(const ReminderSettings&) const = default;
};

// What has been shown (or silenced) already. A reminder is known by its task
// and its time, so a task whose time changes gets a reminder again.
struct ReminderMarks {
  std::set<std::pair<std::string, std::string>> fired;  // (task id, remindAt)
  std::string summary_day;  // "YYYY-MM-DD" of the last daily summary; empty before the first

  bool operator==(const ReminderMarks&) const = default;
};

struct ReminderPlan {
  std::vector<std::size_t> show;  // indices of the tasks to remind of now, earliest first
  bool summary_due = false;       // the daily summary's time has come today
  std::optional<std::int64_t> wake_at;  // civil seconds of the next event after now
  ReminderMarks marks;            // the marks after this moment: new ones added, stale ones gone
};

// Civil seconds of "YYYY-MM-DDTHH:MM"; none unless it is a real date and time.
std::optional<std::int64_t> parse_remind_at(std::string_view text);
// Minutes after midnight of "HH:MM"; none unless it is a real time of day.
std::optional<int> parse_time_of_day(std::string_view text);
// "YYYY-MM-DD" of the civil day holding `civil_seconds`.
std::string civil_date_text(std::int64_t civil_seconds);
// "YYYY-MM-DDTHH:MM" of the minute holding `civil_seconds`.
std::string civil_minute_text(std::int64_t civil_seconds);
// The local wall clock at `epoch_seconds`, as civil seconds.
std::int64_t local_civil_seconds(std::int64_t epoch_seconds);
// The moment the local wall clock reads `civil_seconds` (the later one when a
// clock change makes it ambiguous; the first after it when it is skipped).
std::int64_t epoch_of_civil(std::int64_t civil_seconds);

// What to do at `now` (civil seconds). Reminders due now or earlier within the
// missed window are shown once (or, with reminders off, marked quietly so they
// don't pop up when turned back on); older ones are dropped. Marks older than
// the window are pruned: nothing can ask for them again.
ReminderPlan plan_reminders(std::span<const ReminderTask> tasks, const ReminderMarks& marks,
                            const ReminderSettings& settings, std::int64_t now);

// A notification as the desktop shows it. Task reminders carry their task and
// offer "Open" and "Done"; the daily summary carries none and offers "Open".
struct ReminderNotice {
  std::string task_id;
  std::string summary;
  std::string body;
};

// The reminder of one task: its title, and "{project} · due {date}".
ReminderNotice task_notice(const ReminderTask& task);

// The daily summary of the tasks due on `today` ("YYYY-MM-DD") or before, in
// the order given: their count and the first titles. None when nothing is due.
std::optional<ReminderNotice> summary_notice(std::span<const DueTask> tasks, std::string_view today);

}  // namespace tickwell
