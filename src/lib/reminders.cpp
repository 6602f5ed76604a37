/*
 * Connects the pure reminder plan to the metadata table, the task rows and the reminder clock. A
 * check reads the clock once, gathers candidate rows and marks, lets plan_reminders decide, stores
 * the changed marks and only then hands out notices with the delay to the next look. Changing the
 * settings writes them to the same table and then calls the app's hook so that the timer can be
 * set anew. User actions on a notice go to the page as events and change no task here.
 */
#include "reminders.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "storage/database.hpp"
#include "storage/metadata.hpp"
#include "storage/reminder_rows.hpp"

namespace tickwell {
namespace {

bool read_switch(const App& app, std::string_view key, bool fallback) {
  const auto stored = storage::read_meta(app.storage, key);
  if (stored == "1") return true;
  if (stored == "0") return false;
  return fallback;
}

ReminderMarks read_marks(const App& app) {
  return decode_reminder_marks(storage::read_meta(app.storage, kRemindersFiredKey).value_or(""),
                               storage::read_meta(app.storage, kSummaryShownKey).value_or(""));
}

// Writes just the parts that differ, so a look that changes nothing leaves the table untouched.
// The before marks must be the ones read from the store, or a needed write could be skipped.
std::expected<void, std::string> write_marks(const App& app, const ReminderMarks& before, const ReminderMarks& after) {
  if (after.fired != before.fired) {
    if (auto written = storage::write_meta(app.storage, kRemindersFiredKey, encode_reminder_marks(after)); !written) {
      return written;
    }
  }
  if (after.summary_day != before.summary_day) {
    return storage::write_meta(app.storage, kSummaryShownKey, after.summary_day);
  }
  return {};
}

// How many reminders still to come one look reads at first.
constexpr int kNextReminders = 8;

void rearm(const App& app) {
  // The hook is optional; without one, a settings change is stored and nothing else happens.
  if (app.reminders_changed) app.reminders_changed();
}

}  // namespace

ReminderSettings read_reminder_settings(const App& app) {
  ReminderSettings settings;
  settings.show_reminders = read_switch(app, kShowRemindersSetting, settings.show_reminders);
  settings.daily_summary = read_switch(app, kDailySummarySetting, settings.daily_summary);
  // A stored time that doesn't parse leaves the default in place, so callers can rely on
  // summary_time being a real time of day.
  if (auto time = storage::read_meta(app.storage, kSummaryTimeSetting); time && parse_time_of_day(*time)) {
    settings.summary_time = std::move(*time);
  }
  return settings;
}

nlohmann::ordered_json to_json(const ReminderSettings& settings, bool notifications_available) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["showReminders"] = settings.show_reminders;
  json["dailySummary"] = settings.daily_summary;
  json["summaryTime"] = settings.summary_time;
  json["notificationsAvailable"] = notifications_available;
  return json;
}

std::expected<void, std::string> change_reminder_settings(const App& app, const ReminderSettingsChange& change) {
  if (change.summary_time && !parse_time_of_day(*change.summary_time)) {
    return std::unexpected("the summary time must be HH:MM, from 00:00 to 23:59: " + *change.summary_time);
  }
  if (auto writable = storage::ensure_writable(app.storage); !writable) return writable;
  const ReminderSettings before = read_reminder_settings(app);
  ReminderSettings after = before;
  if (change.show_reminders) after.show_reminders = *change.show_reminders;
  if (change.daily_summary) after.daily_summary = *change.daily_summary;
  if (change.summary_time) after.summary_time = *change.summary_time;

  const auto flag = [](bool on) { return on ? std::string_view("1") : std::string_view("0"); };
  // All three values are written, including those the change left alone, so defaults in use become
  // explicit entries. The views point into after, which must stay unmodified during the loop.
  for (const auto& [key, value] : {std::pair{kShowRemindersSetting, flag(after.show_reminders)},
                                   std::pair{kDailySummarySetting, flag(after.daily_summary)},
                                   std::pair{kSummaryTimeSetting, std::string_view(after.summary_time)}}) {
    if (auto written = storage::write_meta(app.storage, key, value); !written) return written;
  }

  const bool summary_moved =
      after.daily_summary && (!before.daily_summary || after.summary_time != before.summary_time);
  if (summary_moved) {
    const std::int64_t now = local_civil_seconds(app.reminder_clock());
    // The dereference relies on summary_time being valid: it was either checked at the top or came
    // from read_reminder_settings.
    const std::int64_t today_at = *parse_remind_at(civil_date_text(now) + "T" + after.summary_time);
    // Marks today as already summarised. Setting 09:00 at 10:00 makes the first summary
    // tomorrow's, while setting 11:00 at 10:00 leaves today's still to come, unless one was
    // already shown today.
    if (now >= today_at) {
      if (auto written = storage::write_meta(app.storage, kSummaryShownKey, civil_date_text(now)); !written) {
        return written;
      }
    }
  }
  // Must follow the writes above, so that a look started by the hook sees the new settings and the
  // mark for today.
  rearm(app);
  return {};
}

// The time goes first because its width is fixed, which lets the decoder cut at a known position
// even if an id contains spaces. A newline inside an id would break the line format.
std::string encode_reminder_marks(const ReminderMarks& marks) {
  std::string text;
  for (const auto& [task_id, remind_at] : marks.fired) {
    text += remind_at;
    text += ' ';
    text += task_id;
    text += '\n';
  }
  return text;
}

ReminderMarks decode_reminder_marks(std::string_view fired, std::string summary_day) {
  ReminderMarks marks;
  marks.summary_day = std::move(summary_day);
  while (!fired.empty()) {
    const auto end = fired.find('\n');
    const std::string_view line = fired.substr(0, end);
    // A last line without a newline is still read: everything left is taken and the loop ends.
    fired.remove_prefix(end == std::string_view::npos ? fired.size() : end + 1);
    // "YYYY-MM-DDTHH:MM" is 16 characters; the task's id follows a space.
    if (line.size() > 17 && line[16] == ' ') {
      marks.fired.emplace(std::string(line.substr(17)), std::string(line.substr(0, 16)));
    }
  }
  return marks;
}

ReminderCheck check_reminders(const App& app) {
  // Read once and used for both the decision and the delay, so the two can't disagree about the
  // present moment.
  const std::int64_t epoch = app.reminder_clock();
  const std::int64_t now = local_civil_seconds(epoch);
  // Older reminders are past the missed window: the plan would drop them anyway.
  const std::string since = civil_date_text(now - kMissedReminderWindow) + "T00:00";
  const std::string now_text = civil_minute_text(now);
  // Those due are mostly shown already: their keys decide, and the rest of
  // their rows is read only when one is still to be shown.
  auto tasks = storage::read_reminder_keys(app.storage, since, now_text);
  if (!tasks) return {};
  // Marks the border inside tasks: rows below this index come from the key read, rows from it
  // onward from the read of reminders to come. The plan's indices refer to the joined list.
  const std::size_t due_count = tasks->size();
  const ReminderMarks marks = read_marks(app);
  // Of those to come only the first unshown one matters (shown ones lie
  // ahead only when the clock was set back): read a few, more if need be.
  for (int limit = kNextReminders;; limit *= 4) {
    // Each round reads again from the start with a larger limit: 8, 32, 128 and so on. It ends
    // when an unshown reminder turns up or when fewer rows than the limit come back, which means
    // there are no more.
    auto next = storage::read_next_reminder_rows(app.storage, now_text, limit);
    if (!next) return {};
    const bool found = std::ranges::any_of(*next, [&marks](const ReminderTask& task) {
      return !marks.fired.contains({task.task_id, task.remind_at});
    });
    if (found || static_cast<int>(next->size()) < limit) {
      std::ranges::move(*next, std::back_inserter(*tasks));
      break;
    }
  }
  const ReminderSettings settings = read_reminder_settings(app);
  ReminderPlan plan = plan_reminders(*tasks, marks, settings, now);

  ReminderCheck check;
  if (std::ranges::any_of(plan.show, [due_count](std::size_t index) { return index < due_count; })) {
    auto due = storage::read_reminder_rows(app.storage, since, now_text);
    if (!due) return {};
    for (const std::size_t index : plan.show) {
      auto& task = (*tasks)[index];
      const auto found = std::ranges::find_if(*due, [&task](const ReminderTask& row) {
        return row.task_id == task.task_id && row.remind_at == task.remind_at;
      });
      // Replaces the key row in place, so the plan's indices and their order by time still hold.
      // Both id and time have to match, since the marks identify a reminder by that pair.
      if (found != due->end()) task = *found;
    }
  }
  for (const std::size_t index : plan.show) check.notices.push_back(task_notice((*tasks)[index]));
  if (plan.summary_due) {
    const std::string today = civil_date_text(now);
    if (auto due = storage::read_due_rows(app.storage, today); due) {
      if (auto notice = summary_notice(*due, today)) check.notices.push_back(std::move(*notice));
    }
  }
  // Unstored marks would show the same notices again at the next look.
  if (!write_marks(app, marks, plan.marks)) check.notices.clear();
  // Goes back through the local time zone, so a clock change in between is counted: if clocks go
  // forward an hour overnight, 09:00 tomorrow is an hour nearer. The minimum of 1 keeps the delay
  // positive.
  if (plan.wake_at) check.wake_in = std::max<std::int64_t>(epoch_of_civil(*plan.wake_at) - epoch, 1);
  return check;
}

// An unknown action, or "done" without a task, does nothing.
void handle_reminder_action(const App& app, std::string_view action, const std::string& task_id) {
  if (action == "open") {
    app.show_main();
    if (!task_id.empty()) app.emit(kReminderEvent, {{"action", "open"}, {"taskId", task_id}});
  } else if (action == "done" && !task_id.empty()) {
    app.emit(kReminderEvent, {{"action", "done"}, {"taskId", task_id}});
  }
}

storage::Clock shifted_reminder_clock(std::string file) {
  // The clock owns its copy of the path and opens the file anew at each call.
  return [file = std::move(file)] {
    std::int64_t shift = 0;
    std::ifstream in(file);
    // Needed besides the initial 0, because a number too large for the type leaves the type's
    // limit in shift when reading fails.
    if (!(in >> shift)) shift = 0;
    return storage::system_clock_seconds() + shift;
  };
}

}  // namespace tickwell
