// The reminder scheduler's decisions at a given moment: what to show, what to
// let go, when to wake, and the daily summary.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/reminder_schedule.hpp"

namespace tickwell {
namespace {

// Gives the reminder scheduler fixed moments and compares the plan it returns. Moments are civil
// seconds parsed by at(), which throws on unreadable text so that a mistyped one can't pass as a
// result; the clock test alone converts to local time and back. plan_reminders takes the tasks,
// the marks of what was shown before, the settings and the present moment. It returns what to
// show, the next wake, whether the summary is due, and updated marks in the same form as those it
// took. The last tests check the notice texts.
std::int64_t at(const char* text) {
  const auto parsed = parse_remind_at(text);
  if (!parsed) throw std::invalid_argument(text);
  return *parsed;
}

// The due date is left empty, so a task's notice names the project alone until a test sets a date.
ReminderTask reminder(std::string id, std::string remind_at) {
  return ReminderTask{.task_id = id, .title = "Task " + id, .project = "Work", .due_date = "", .remind_at = remind_at};
}

TEST(ReminderTimeText, ReadsOnlyRealDatesAndTimes) {
  struct Case {
    const char* text;
    bool valid;
  };
  // The form is fixed: two digits for month, day, hour and minute, a T between date and time, and
  // no seconds. The date must also exist, so 29 February passes in 2028 and fails in 2027.
  for (const auto& c : std::vector<Case>{
           {"2026-12-16T09:00", true},
           {"2028-02-29T23:59", true},   // leap day
           {"2027-02-29T10:00", false},  // no such day
           {"2026-12-16T24:00", false},
           {"2026-12-16T09:60", false},
           {"2026-13-01T09:00", false},
           {"2026-12-16 09:00", false},
           {"2026-12-16T9:00", false},
           {"2026-12-16T09:00:00", false},
           {"", false},
       }) {
    EXPECT_EQ(parse_remind_at(c.text).has_value(), c.valid) << c.text;
  }
  // The values are in seconds, so 09:30 lies 32,400 + 1,800 = 34,200 after midnight.
  EXPECT_EQ(at("2026-12-16T09:30") - at("2026-12-16T00:00"), 9 * 3600 + 30 * 60);
  EXPECT_EQ(at("2027-01-01T00:00") - at("2026-12-31T23:59"), 60);
  // Seconds inside a minute round down: 59 past 23:59 is still the old day, and 60 is the new one.
  EXPECT_EQ(civil_date_text(at("2026-12-31T23:59") + 59), "2026-12-31");
  EXPECT_EQ(civil_date_text(at("2026-12-31T23:59") + 60), "2027-01-01");
  EXPECT_EQ(civil_minute_text(at("2026-12-31T23:59") + 59), "2026-12-31T23:59");
  // Rounding must go down before 1970 too. With seconds counted from 1970 this moment is -30, and
  // C++ division, which truncates towards zero, would turn it into midnight of the next day.
  EXPECT_EQ(civil_minute_text(at("1969-12-31T23:59") + 30), "1969-12-31T23:59");
  // Minutes since midnight, up to 1,439 for 23:59. Midnight is a real result of 0, so failure has
  // to be an empty result instead.
  EXPECT_EQ(parse_time_of_day("00:00"), 0);
  EXPECT_EQ(parse_time_of_day("23:59"), 23 * 60 + 59);
  EXPECT_FALSE(parse_time_of_day("7:30"));
  EXPECT_FALSE(parse_time_of_day("24:00"));
}

TEST(ReminderClock, LocalWallClockRoundTrips) {
  const std::int64_t epoch = 1'797'000'000;
  // No local time is spelled out, so the check doesn't depend on the time zone of the machine that
  // runs it.
  EXPECT_EQ(epoch_of_civil(local_civil_seconds(epoch)), epoch);
}

struct PlanCase {
  const char* name;
  std::vector<ReminderTask> tasks;
  ReminderMarks marks;
  ReminderSettings settings;
  const char* now;
  std::vector<std::string> shown;             // task ids, in order
  // Empty when nothing is left to wait for.
  std::optional<const char*> wake;            // "YYYY-MM-DDTHH:MM"
  // A mark is the task id together with its time. Moving a reminder from 09:00 to 09:04 therefore
  // makes a new mark, and the task is shown again.
  std::vector<std::pair<std::string, std::string>> fired;  // marks afterwards
};

TEST(PlanReminders, ShowsEachReminderOnceAndWakesForTheNext) {
  // The defaults show reminders and leave the daily summary off; with it on, the rows that expect
  // no wake would be waiting for the next summary.
  const ReminderSettings on{};
  ReminderSettings off{};
  off.show_reminders = false;
  // A time equal to the present moment is due. The window reaches back exactly seven days: at
  // 2026-12-16T09:05, "edge" at 2026-12-09T09:05 is still shown, while "old", five minutes
  // earlier, is dropped. With reminders off a due one is marked all the same, so turning them on
  // later doesn't bring it up.
  for (const auto& c : std::vector<PlanCase>{
           {"due at this minute",
            {reminder("a", "2026-12-16T09:00"), reminder("b", "2026-12-16T10:30")},
            {},
            on,
            "2026-12-16T09:00",
            {"a"},
            "2026-12-16T10:30",
            {{"a", "2026-12-16T09:00"}}},
           {"not yet due: only the wake",
            {reminder("a", "2026-12-16T09:01")},
            {},
            on,
            "2026-12-16T09:00",
            {},
            "2026-12-16T09:01",
            {}},
           {"already shown: not again",
            {reminder("a", "2026-12-16T09:00")},
            {.fired = {{"a", "2026-12-16T09:00"}}},
            on,
            "2026-12-16T09:05",
            {},
            std::nullopt,
            {{"a", "2026-12-16T09:00"}}},
           {"a changed time reminds again",
            {reminder("a", "2026-12-16T09:04")},
            {.fired = {{"a", "2026-12-16T09:00"}}},
            on,
            "2026-12-16T09:05",
            {"a"},
            std::nullopt,
            {{"a", "2026-12-16T09:00"}, {"a", "2026-12-16T09:04"}}},
           {"missed ones within seven days, earliest first; older dropped without a mark",
            {reminder("new", "2026-12-15T08:00"), reminder("old", "2026-12-09T09:00"),
             reminder("edge", "2026-12-09T09:05")},
            {},
            on,
            "2026-12-16T09:05",
            {"edge", "new"},
            std::nullopt,
            {{"edge", "2026-12-09T09:05"}, {"new", "2026-12-15T08:00"}}},
           {"reminders off: due ones marked quietly, the next still awaited",
            {reminder("a", "2026-12-16T09:00"), reminder("b", "2026-12-16T11:00")},
            {},
            off,
            "2026-12-16T09:00",
            {},
            "2026-12-16T11:00",
            {{"a", "2026-12-16T09:00"}}},
           {"marks past the window are pruned, unreadable ones too",
            {},
            {.fired = {{"x", "2026-12-01T09:00"}, {"y", "2026-12-15T09:00"}, {"z", "garbage"}}},
            on,
            "2026-12-16T09:00",
            {},
            std::nullopt,
            {{"y", "2026-12-15T09:00"}}},
           {"unreadable reminder times are ignored",
            {reminder("a", "tomorrow"), reminder("b", "")},
            {},
            on,
            "2026-12-16T09:00",
            {},
            std::nullopt,
            {}},
       }) {
    SCOPED_TRACE(c.name);
    const ReminderPlan plan = plan_reminders(c.tasks, c.marks, c.settings, at(c.now));
    std::vector<std::string> shown;
    // The plan names tasks by their index in the list passed in, so that list must stay unchanged
    // while the plan is read.
    for (const auto index : plan.show) shown.push_back(c.tasks[index].task_id);
    EXPECT_EQ(shown, c.shown);
    // A wake comes only from a reminder still ahead, so rows whose times have passed or can't be
    // read expect none.
    EXPECT_EQ(plan.wake_at, c.wake ? std::optional(at(*c.wake)) : std::nullopt);
    EXPECT_EQ(std::vector(plan.marks.fired.begin(), plan.marks.fired.end()), c.fired);
    EXPECT_FALSE(plan.summary_due);
  }
}

TEST(PlanReminders, DailySummaryOnceADayAtItsTime) {
  // show_reminders keeps its default of on, because the summary needs both switches.
  ReminderSettings settings;
  settings.daily_summary = true;
  settings.summary_time = "08:30";
  struct Case {
    const char* name;
    const char* now;
    std::string shown_day;
    bool due;
    const char* wake;
  };
  // The marked day keeps the summary from being given twice. At 08:29 the wake is 08:30 the same
  // day; from 08:30 on it is tomorrow's, whether the summary is due now or was already given.
  for (const auto& c : std::vector<Case>{
           {"before its time", "2026-12-16T08:29", "2026-12-15", false, "2026-12-16T08:30"},
           {"at its time", "2026-12-16T08:30", "2026-12-15", true, "2026-12-17T08:30"},
           {"later the same day, not given yet (a start after the time)", "2026-12-16T14:00", "", true,
            "2026-12-17T08:30"},
           {"given today already", "2026-12-16T08:31", "2026-12-16", false, "2026-12-17T08:30"},
       }) {
    SCOPED_TRACE(c.name);
    const ReminderPlan plan = plan_reminders({}, ReminderMarks{.summary_day = c.shown_day}, settings, at(c.now));
    EXPECT_EQ(plan.summary_due, c.due);
    // A due summary is marked as given in the plan itself; otherwise the day stays as it came in.
    EXPECT_EQ(plan.marks.summary_day, c.due ? "2026-12-16" : c.shown_day);
    EXPECT_EQ(plan.wake_at, at(c.wake));
  }
  // The summary's wake and a reminder's: the earlier one.
  const std::vector<ReminderTask> tasks{reminder("a", "2026-12-16T08:10")};
  EXPECT_EQ(plan_reminders(tasks, {}, settings, at("2026-12-16T08:00")).wake_at, at("2026-12-16T08:10"));

  // Each pass turns off one of the two switches. At 09:00 the 08:30 summary would otherwise be
  // due, so either switch alone must stop both the summary and its wake.
  for (const bool show : {true, false}) {
    ReminderSettings silent = settings;
    silent.daily_summary = show ? false : true;
    silent.show_reminders = show;
    const ReminderPlan plan = plan_reminders({}, {}, silent, at("2026-12-16T09:00"));
    EXPECT_FALSE(plan.summary_due) << "show reminders " << show;
    EXPECT_EQ(plan.wake_at, std::nullopt);
  }
}

TEST(ReminderNotices, TaskReminderNamesProjectAndDueDate) {
  ReminderTask task = reminder("a", "2026-12-16T09:00");
  task.title = "Send the report";
  EXPECT_EQ(task_notice(task).summary, "Send the report");
  EXPECT_EQ(task_notice(task).body, "Work");
  task.due_date = "2026-12-18";
  EXPECT_EQ(task_notice(task).body, "Work · due 2026-12-18");
  EXPECT_EQ(task_notice(task).task_id, "a");
}

TEST(ReminderNotices, SummaryCountsTasksDueTodayOrOverdue) {
  // An undated task must not count as overdue, though its empty text would sort before any date in
  // a plain text comparison.
  const std::vector<DueTask> tasks{
      {"Overdue", "2026-12-01"}, {"Today", "2026-12-16"}, {"Tomorrow", "2026-12-17"}, {"Undated", ""},
  };
  const auto notice = summary_notice(tasks, "2026-12-16");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->summary, "2 tasks due today or overdue");
  EXPECT_EQ(notice->body, "Overdue\nToday");
  // The summary stands for no single task, so it carries no task id.
  EXPECT_TRUE(notice->task_id.empty());

  const std::vector<DueTask> one{{"Only", "2026-12-16"}};
  EXPECT_EQ(summary_notice(one, "2026-12-16")->summary, "1 task due today or overdue");

  std::vector<DueTask> many;
  for (int i = 1; i <= 7; ++i) many.push_back({"T" + std::to_string(i), "2026-12-16"});
  // At most five titles are listed: seven tasks give five lines and 7 - 5 = 2 for the closing
  // line.
  EXPECT_EQ(summary_notice(many, "2026-12-16")->body, "T1\nT2\nT3\nT4\nT5\nand 2 more");

  // Nothing due: no notification at all.
  EXPECT_FALSE(summary_notice(std::vector<DueTask>{{"Tomorrow", "2026-12-17"}, {"Undated", ""}}, "2026-12-16"));
  EXPECT_FALSE(summary_notice({}, "2026-12-16"));
}

}  // namespace
}  // namespace tickwell
