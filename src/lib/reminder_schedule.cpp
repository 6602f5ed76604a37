/*
 * Converts reminder texts to civil seconds and back, and works out from them a plan for one given
 * moment. plan_reminders first carries over recent marks, then separates tasks into too old,
 * already shown, still to come and due, and adds the daily summary last. It hands back new marks
 * and a wake time and leaves storing and waiting to its caller. Only local_civil_seconds and
 * epoch_of_civil consult the local time zone; the other helpers do plain day arithmetic.
 */
#include "reminder_schedule.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace tickwell {
namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;

// Accepts exactly count ASCII digits, so signs and spaces are refused, and running past the end of
// the text gives none. The callers ask for four digits at most, which can't overflow an int.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::int64_t civil_day_start(int year, unsigned month, unsigned day) {
  const std::chrono::sys_days days{std::chrono::year_month_day{std::chrono::year(year), std::chrono::month(month),
                                                               std::chrono::day(day)}};
  return static_cast<std::int64_t>(days.time_since_epoch().count()) * kDay;
}

std::int64_t day_start(std::int64_t civil_seconds) {
  // Division truncates toward zero, so times before 1970 need the shift to round down: -1 becomes
  // -86400 / 86400 = -1, the day before the epoch, where plain division would give day 0.
  const std::int64_t days = civil_seconds >= 0 ? civil_seconds / kDay : (civil_seconds - kDay + 1) / kDay;
  return days * kDay;
}

}  // namespace

std::optional<std::int64_t> parse_remind_at(std::string_view text) {
  // The length check must come first: it makes the fixed positions read here, and the substr(11)
  // below, valid.
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':') return std::nullopt;
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  const auto time = parse_time_of_day(text.substr(11));
  if (!year || !month || !day || !time) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // Refuses dates such as 2023-02-29, which the conversion to days would otherwise turn into 1
  // March.
  if (!date.ok()) return std::nullopt;
  return civil_day_start(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) +
         static_cast<std::int64_t>(*time) * 60;
}

std::optional<int> parse_time_of_day(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  const auto hours = digits(text, 0, 2);
  const auto minutes = digits(text, 3, 2);
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  return *hours * 60 + *minutes;
}

std::string civil_date_text(std::int64_t civil_seconds) {
  const std::chrono::sys_days days{std::chrono::days(day_start(civil_seconds) / kDay)};
  const std::chrono::year_month_day date{days};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

std::string civil_minute_text(std::int64_t civil_seconds) {
  // Between 0 and 86399 even for negative input, because day_start rounds down. Leftover seconds
  // are cut off: 3719 gives "T01:01".
  const std::int64_t in_day = civil_seconds - day_start(civil_seconds);
  char time[8];
  std::snprintf(time, sizeof time, "T%02d:%02d", static_cast<int>(in_day / 3600), static_cast<int>(in_day % 3600 / 60));
  return civil_date_text(civil_seconds) + time;
}

std::int64_t local_civil_seconds(std::int64_t epoch_seconds) {
  const std::time_t at = static_cast<std::time_t>(epoch_seconds);
  std::tm local{};
  localtime_r(&at, &local);
  // The local fields are counted as if they were UTC. In a zone two hours ahead, epoch 0 reads
  // 02:00 and gives 7200.
  return civil_day_start(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday)) +
         local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::int64_t epoch_of_civil(std::int64_t civil_seconds) {
  const std::int64_t start = day_start(civil_seconds);
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days(start / kDay)}};
  const std::int64_t in_day = civil_seconds - start;
  std::tm local{};
  local.tm_year = static_cast<int>(date.year()) - 1900;
  local.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  local.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  local.tm_hour = static_cast<int>(in_day / 3600);
  local.tm_min = static_cast<int>(in_day % 3600 / 60);
  local.tm_sec = static_cast<int>(in_day % 60);
  // A negative value has mktime work out whether daylight saving applies on that date; a fixed 0
  // would put summer times off by the daylight saving shift.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

ReminderPlan plan_reminders(std::span<const ReminderTask> tasks, const ReminderMarks& marks,
                            const ReminderSettings& settings, std::int64_t now) {
  ReminderPlan plan;
  plan.marks.summary_day = marks.summary_day;
  const std::int64_t oldest = now - kMissedReminderWindow;
  for (const auto& mark : marks.fired) {
    const auto at = parse_remind_at(mark.second);
    // A mark whose time can't be parsed is dropped along with the stale ones.
    if (at && *at >= oldest) plan.marks.fired.insert(mark);
  }

  std::vector<std::pair<std::int64_t, std::size_t>> due;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const auto at = parse_remind_at(tasks[i].remind_at);
    if (!at || *at < oldest) continue;
    // Checked before the future test, so a reminder already shown that lies ahead again after the
    // clock was set back doesn't cause a wake-up.
    if (plan.marks.fired.contains({tasks[i].task_id, tasks[i].remind_at})) continue;
    // A reminder exactly at now counts as due, so the wake time from a task is strictly later than
    // now.
    if (*at > now) {
      if (!plan.wake_at || *at < *plan.wake_at) plan.wake_at = *at;
      continue;
    }
    due.emplace_back(*at, i);
  }
  // Tasks with the same time keep the order in which they were given.
  std::ranges::stable_sort(due, {}, &std::pair<std::int64_t, std::size_t>::first);
  for (const auto& [at, index] : due) {
    plan.marks.fired.emplace(tasks[index].task_id, tasks[index].remind_at);
    if (settings.show_reminders) plan.show.push_back(index);
  }

  const auto summary_minutes = parse_time_of_day(settings.summary_time);
  if (settings.show_reminders && settings.daily_summary && summary_minutes) {
    const std::int64_t today_at = day_start(now) + static_cast<std::int64_t>(*summary_minutes) * 60;
    const std::string today = civil_date_text(now);
    // Compares days as text for inequality, so one summary is due per day however often the plan
    // is made. The day is marked before anyone knows whether tasks are due; a day with nothing to
    // list still counts as done.
    if (now >= today_at && plan.marks.summary_day != today) {
      plan.summary_due = true;
      plan.marks.summary_day = today;
    }
    // With a summary time of 09:00, a look at 08:00 wakes at 09:00 today; a look at 09:00 or 10:00
    // wakes at 09:00 tomorrow.
    const std::int64_t next = now < today_at ? today_at : today_at + kDay;
    if (!plan.wake_at || next < *plan.wake_at) plan.wake_at = next;
  }
  return plan;
}

ReminderNotice task_notice(const ReminderTask& task) {
  std::string body = task.project;
  if (!task.due_date.empty()) body += " · due " + task.due_date;
  return ReminderNotice{.task_id = task.task_id, .summary = task.title, .body = std::move(body)};
}

std::optional<ReminderNotice> summary_notice(std::span<const DueTask> tasks, std::string_view today) {
  std::vector<const DueTask*> due;
  for (const auto& task : tasks) {
    // Due dates are "YYYY-MM-DD", so text order is date order.
    if (!task.due_date.empty() && task.due_date <= today) due.push_back(&task);
  }
  if (due.empty()) return std::nullopt;
  ReminderNotice notice;
  notice.summary = std::to_string(due.size()) + (due.size() == 1 ? " task" : " tasks") + " due today or overdue";
  const std::size_t listed = std::min(due.size(), kSummaryTitles);
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) notice.body += '\n';
    notice.body += due[i]->title;
  }
  // With seven tasks due, the body holds five titles and then "and 2 more".
  if (due.size() > listed) notice.body += "\nand " + std::to_string(due.size() - listed) + " more";
  return notice;
}

}  // namespace tickwell
