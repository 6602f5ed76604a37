#include "reminders.hpp"

#include <algorithm>
#include <fstream>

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

void rearm(const App& app) {
  if (app.reminders_changed) app.reminders_changed();
}

}  // namespace

ReminderSettings read_reminder_settings(const App& app) {
  ReminderSettings settings;
  settings.show_reminders = read_switch(app, kShowRemindersSetting, settings.show_reminders);
  settings.daily_summary = read_switch(app, kDailySummarySetting, settings.daily_summary);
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
  for (const auto& [key, value] : {std::pair{kShowRemindersSetting, flag(after.show_reminders)},
                                   std::pair{kDailySummarySetting, flag(after.daily_summary)},
                                   std::pair{kSummaryTimeSetting, std::string_view(after.summary_time)}}) {
    if (auto written = storage::write_meta(app.storage, key, value); !written) return written;
  }

  const bool summary_moved = after.daily_summary && (!before.daily_summary || after.summary_time != before.summary_time);
  if (summary_moved) {
    const std::int64_t now = local_civil_seconds(app.reminder_clock());
    const std::int64_t today_at = *parse_remind_at(civil_date_text(now) + "T" + after.summary_time);
    if (now >= today_at) {
      if (auto written = storage::write_meta(app.storage, kSummaryShownKey, civil_date_text(now)); !written) {
        return written;
      }
    }
  }
  rearm(app);
  return {};
}

std::string encode_reminder_marks(const ReminderMarks& marks) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [task_id, remind_at] : marks.fired) list.push_back({task_id, remind_at});
  return list.dump();
}

ReminderMarks decode_reminder_marks(std::string_view fired_json, std::string summary_day) {
  ReminderMarks marks;
  marks.summary_day = std::move(summary_day);
  const auto list = nlohmann::json::parse(fired_json, nullptr, false);
  if (!list.is_array()) return marks;
  for (const auto& pair : list) {
    if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) {
      marks.fired.emplace(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  return marks;
}

ReminderCheck check_reminders(const App& app) {
  const std::int64_t epoch = app.reminder_clock();
  const std::int64_t now = local_civil_seconds(epoch);
  // Older reminders are past the missed window: the plan would drop them anyway.
  const std::string since = civil_date_text(now - kMissedReminderWindow) + "T00:00";
  auto tasks = storage::read_reminder_rows(app.storage, since);
  if (!tasks) return {};
  const ReminderSettings settings = read_reminder_settings(app);
  const ReminderMarks marks = read_marks(app);
  ReminderPlan plan = plan_reminders(*tasks, marks, settings, now);

  ReminderCheck check;
  for (const std::size_t index : plan.show) check.notices.push_back(task_notice((*tasks)[index]));
  if (plan.summary_due) {
    const std::string today = civil_date_text(now);
    if (auto due = storage::read_due_rows(app.storage, today); due) {
      if (auto notice = summary_notice(*due, today)) check.notices.push_back(std::move(*notice));
    }
  }
  // Unstored marks would show the same notices again at the next look.
  if (!write_marks(app, marks, plan.marks)) check.notices.clear();
  if (plan.wake_at) check.wake_in = std::max<std::int64_t>(epoch_of_civil(*plan.wake_at) - epoch, 1);
  return check;
}

void handle_reminder_action(const App& app, std::string_view action, const std::string& task_id) {
  if (action == "open") {
    app.show_main();
    if (!task_id.empty()) app.emit(kReminderEvent, {{"action", "open"}, {"taskId", task_id}});
  } else if (action == "done" && !task_id.empty()) {
    app.emit(kReminderEvent, {{"action", "done"}, {"taskId", task_id}});
  }
}

storage::Clock shifted_reminder_clock(std::string file) {
  return [file = std::move(file)] {
    std::int64_t shift = 0;
    std::ifstream in(file);
    if (!(in >> shift)) shift = 0;
    return storage::system_clock_seconds() + shift;
  };
}

}  // namespace tickwell
