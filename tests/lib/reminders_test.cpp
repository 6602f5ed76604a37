// Reminders against a real database: the settings commands, what re-arms the
// scheduler, a notification's actions, and the test clock.
#include <fstream>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/commands.hpp"
#include "lib/reminders.hpp"
#include "storage/database.hpp"
#include "storage/metadata.hpp"
#include "storage/workspace.hpp"
#include "storage/records_json.hpp"
#include "storage/temp_dir.hpp"

namespace tickwell {
namespace {

using Json = nlohmann::json;

// Filled by the app's callbacks and read by the tests, except `service`, which works the other
// way: a test sets it and the app reads it as its answer on whether notifications are available.
struct Seen {
  int rearmed = 0;
  int shown = 0;
  std::vector<std::pair<std::string, Json>> events;
  bool service = true;
};

struct RemindersTest : ::testing::Test {
  test::TestContext fixture;
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  // The reminder clock in epoch seconds; the tests read it as local time.
  std::shared_ptr<std::int64_t> now =
      std::make_shared<std::int64_t>(epoch_of_civil(*parse_remind_at("2026-12-16T10:00")));
  // Must stay below `fixture`, `seen` and `now`: members are initialised in order of declaration,
  // and make_app() reads all three.
  App app = make_app();

  App make_app() {
    App made{.storage = fixture.context};
    // The callbacks hold copies of the shared pointers, so a later write to `*now` or `*seen`
    // reaches an app that is already built.
    made.reminder_clock = [now = now] { return *now; };
    made.reminders_changed = [s = seen] { ++s->rearmed; };
    made.notifications_available = [s = seen] { return s->service; };
    made.show_main = [s = seen] { ++s->shown; };
    made.emit = [s = seen](std::string_view event, const Json& payload) { s->events.emplace_back(event, payload); };
    return made;
  }

  // Reads the settings through the command and parses its text again into plain `Json`, so
  // comparisons don't depend on key order. A refused command is recorded as a failure and yields a
  // null value.
  Json settings() {
    auto answer = dispatch_command(app, "get_reminder_settings", nullptr);
    EXPECT_TRUE(answer) << answer.error();
    return answer ? Json::parse(answer->dump()) : Json();
  }
};

TEST_F(RemindersTest, SettingsDefaultAndChangeKeyByKey) {
  // Compared as text on a fresh database, which pins the key order as well as the defaults.
  EXPECT_EQ(dispatch_command(app, "get_reminder_settings", nullptr)->dump(),
            R"({"showReminders":true,"dailySummary":false,"summaryTime":"09:00","notificationsAvailable":true})");
  seen->service = false;
  EXPECT_EQ(settings()["notificationsAvailable"], false);

  struct Step {
    Json args;
    Json expected;
  };
  // The steps share one database, so each expectation builds on the steps before. The second
  // leaves `showReminders` false from the first, and the last keeps 18:45 because a null value
  // counts as not given.
  for (const auto& step : std::vector<Step>{
           {{{"showReminders", false}}, {{"showReminders", false}, {"dailySummary", false}, {"summaryTime", "09:00"}}},
           {{{"dailySummary", true}, {"summaryTime", "18:45"}},
            {{"showReminders", false}, {"dailySummary", true}, {"summaryTime", "18:45"}}},
           {Json::object(), {{"showReminders", false}, {"dailySummary", true}, {"summaryTime", "18:45"}}},
           {{{"showReminders", true}, {"summaryTime", nullptr}},
            {{"showReminders", true}, {"dailySummary", true}, {"summaryTime", "18:45"}}},
       }) {
    // Taken anew for each step because the count keeps growing. The step with no keys must raise
    // it too.
    const int before = seen->rearmed;
    const auto answer = dispatch_command(app, "set_reminder_settings", step.args);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(answer->is_null());
    EXPECT_EQ(seen->rearmed, before + 1) << "a change re-arms the scheduler";
    Json got = settings();
    // This key comes from the callback rather than the stored settings, so the steps don't list
    // it.
    got.erase("notificationsAvailable");
    EXPECT_EQ(got, step.expected) << step.args.dump();
  }
}

TEST_F(RemindersTest, RefusesBadSettingsAndStoresNothing) {
  struct Case {
    Json args;
    std::string error;
  };
  // The "25:00" case pairs a valid `dailySummary` with a bad time: the whole call must be refused,
  // not stored halfway. "9:00" fails because the hour needs two digits.
  for (const auto& c : std::vector<Case>{
           {{{"showReminders", "yes"}},
            "invalid argument `showReminders` for command `set_reminder_settings`: expected a boolean, got string"},
           {{{"dailySummary", 1}},
            "invalid argument `dailySummary` for command `set_reminder_settings`: expected a boolean, got number"},
           {{{"summaryTime", 900}},
            "invalid argument `summaryTime` for command `set_reminder_settings`: expected a string, got number"},
           {{{"dailySummary", true}, {"summaryTime", "25:00"}},
            "the summary time must be HH:MM, from 00:00 to 23:59: 25:00"},
           {{{"summaryTime", "9:00"}}, "the summary time must be HH:MM, from 00:00 to 23:59: 9:00"},
       }) {
    const auto answer = dispatch_command(app, "set_reminder_settings", c.args);
    ASSERT_FALSE(answer) << c.args.dump();
    EXPECT_EQ(answer.error(), c.error);
  }
  // Checked after all the cases, so one refused call that re-armed or wrote either of these keys
  // would show here.
  EXPECT_EQ(seen->rearmed, 0);
  EXPECT_FALSE(storage::read_meta(app.storage, kDailySummarySetting));
  EXPECT_FALSE(storage::read_meta(app.storage, kSummaryTimeSetting));
}

TEST_F(RemindersTest, ASummaryTurnedOnAfterItsTimeStartsTomorrow) {
  // 10:00 now: 09:30 has passed today, 11:00 hasn't.
  ASSERT_TRUE(dispatch_command(app, "set_reminder_settings", {{"dailySummary", true}, {"summaryTime", "11:00"}}));
  // 11:00 is still ahead, so today isn't marked as shown and the summary can still appear today.
  EXPECT_FALSE(storage::read_meta(app.storage, kSummaryShownKey));
  // Gives just the time; the summary is still on from the call before. As 09:30 is behind the
  // 10:00 clock, today gets marked as shown, or the next check would show the summary at once.
  ASSERT_TRUE(dispatch_command(app, "set_reminder_settings", {{"summaryTime", "09:30"}}));
  EXPECT_EQ(storage::read_meta(app.storage, kSummaryShownKey), "2026-12-16");
}

TEST_F(RemindersTest, UnreadableStoredSettingsReadAsDefaults) {
  // Written straight to the metadata because the command would refuse such values.
  ASSERT_TRUE(storage::write_meta(app.storage, kShowRemindersSetting, "maybe"));
  ASSERT_TRUE(storage::write_meta(app.storage, kSummaryTimeSetting, "noon"));
  EXPECT_EQ(read_reminder_settings(app), ReminderSettings{});
}

TEST_F(RemindersTest, StoringTasksRearmsAFailedStoreDoesNot) {
  // Loading counts as well as saving: it brings the count to 1, and the save below to 2.
  ASSERT_TRUE(dispatch_command(app, "load_data", nullptr));
  EXPECT_EQ(seen->rearmed, 1);
  const Json empty = Json::parse(storage::to_json(storage::AppData{}).dump());
  ASSERT_TRUE(dispatch_command(app, "save_data", {{"data", empty}}));
  EXPECT_EQ(seen->rearmed, 2);
  // One call fails on a file that doesn't exist, the other on data that is a number. Neither may
  // move the count.
  EXPECT_FALSE(dispatch_command(app, "import_backup", {{"path", (fixture.data_dir() / "missing.json").string()}}));
  EXPECT_FALSE(dispatch_command(app, "save_data", {{"data", 3}}));
  EXPECT_EQ(seen->rearmed, 2);
  // Reading settings changes nothing.
  ASSERT_TRUE(dispatch_command(app, "get_reminder_settings", nullptr));
  EXPECT_EQ(seen->rearmed, 2);
}

TEST_F(RemindersTest, NotificationActions) {
  struct Case {
    const char* action;
    std::string task_id;
    int shown;
    std::vector<std::pair<std::string, Json>> events;
  };
  // "open" shows the window and "done" doesn't; both send the event when there is a task id. Each
  // case resets the shared `Seen` in place, since the app's callbacks would go on writing to the
  // old object if the pointer were replaced.
  for (const auto& c : std::vector<Case>{
           {"open", "t1", 1, {{"reminder", {{"action", "open"}, {"taskId", "t1"}}}}},
           {"done", "t1", 0, {{"reminder", {{"action", "done"}, {"taskId", "t1"}}}}},
           {"open", "", 1, {}},   // the daily summary only shows the window
           {"done", "", 0, {}},   // and can't cross anything off
           {"default", "t1", 0, {}},
       }) {
    *seen = Seen{};
    handle_reminder_action(app, c.action, c.task_id);
    EXPECT_EQ(seen->shown, c.shown) << c.action << " " << c.task_id;
    EXPECT_EQ(seen->events, c.events) << c.action << " " << c.task_id;
  }
}

TEST_F(RemindersTest, ShiftedClockReadsItsFileAtEveryLook) {
  const auto file = fixture.dir.path / "shift";
  // Made once, before the file exists, so each later change has to be picked up by this same
  // clock.
  const auto clock = shifted_reminder_clock(file.string());
  // The two sides read the system clock at slightly different moments and may fall in different
  // seconds, hence the two seconds of slack either way.
  const auto near = [](std::int64_t a, std::int64_t b) { return a - b <= 2 && b - a <= 2; };
  EXPECT_TRUE(near(clock(), storage::system_clock_seconds())) << "no file: no shift";
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // clock looks. Each later write truncates the file first.
  std::ofstream(file) << "-86400\n";
  EXPECT_TRUE(near(clock(), storage::system_clock_seconds() - 86400));
  std::ofstream(file) << "3600";
  EXPECT_TRUE(near(clock(), storage::system_clock_seconds() + 3600));
  // Text that isn't a number counts as no shift, and the 3600 from before isn't kept.
  std::ofstream(file) << "soon";
  EXPECT_TRUE(near(clock(), storage::system_clock_seconds()));
}

// Tasks stored as the page stores them, with reminder times set in the rows.
struct StoredRemindersTest : RemindersTest {
  // Each tuple is id, title, due date, done and reminder time, with an empty string for a date or
  // time not set. The stored workspace replaces the one before. A failed ASSERT leaves just this
  // function, not the calling test.
  void store(const std::vector<std::tuple<std::string, std::string, std::string, bool, std::string>>& tasks) {
    storage::AppData data;
    data.projects.push_back({.id = "p1", .name = "Home", .color = "#2f6f6a", .created_at = "2026-01-01T00:00:00.000Z"});
    for (const auto& [id, title, due, done, remind_at] : tasks) {
      data.tasks.push_back({.id = id, .project_id = "p1", .title = title, .due_date = due, .priority = "low",
                            .completed = done, .created_at = "2026-01-01T00:00:00.000Z",
                            .completed_at = done ? std::optional<std::string>("2026-01-02T00:00:00.000Z")
                                                 : std::nullopt});
    }
    ASSERT_TRUE(storage::store_data(app.storage, data, {}));
    auto db = storage::open_database(app.storage);
    ASSERT_TRUE(db);
    // Runs after store_data(), because the rows must exist before an UPDATE can give them a
    // reminder time.
    for (const auto& [id, title, due, done, remind_at] : tasks) {
      if (remind_at.empty()) continue;
      const std::string sql = "UPDATE tasks SET remind_at = '" + remind_at + "' WHERE id = '" + id + "'";
      ASSERT_TRUE(storage::execute_sql(db->get(), sql.c_str()));
    }
  }
  // Takes local time as YYYY-MM-DDTHH:MM; the parse result is dereferenced unchecked, so the text
  // must be valid.
  void set_now(const char* local) { *now = epoch_of_civil(*parse_remind_at(local)); }
  std::vector<std::string> summaries(const ReminderCheck& check) {
    std::vector<std::string> texts;
    for (const auto& notice : check.notices) texts.push_back(notice.summary);
    return texts;
  }
};

TEST_F(StoredRemindersTest, OpenTasksRemindOnceAndTheNextIsAwaited) {
  store({{"t1", "Pay the rent", "2026-12-17", false, "2026-12-16T09:30"},
         {"t2", "Finished", "", true, "2026-12-16T09:45"},
         {"t3", "Call back", "", false, "2026-12-16T10:20"},
         {"t4", "Nothing set", "", false, ""}});
  // At 10:00, t1's 09:30 has passed and it is open, so it reminds. t2's time has passed too, but
  // it is completed; t3 is still ahead and t4 has no time.
  const ReminderCheck first = check_reminders(app);
  EXPECT_EQ(summaries(first), std::vector<std::string>{"Pay the rent"});
  EXPECT_EQ(first.notices[0].body, "Home · due 2026-12-17");
  // Seconds from 10:00 to t3's 10:20, which is 1200.
  EXPECT_EQ(first.wake_in, 20 * 60);
  EXPECT_EQ(storage::read_meta(app.storage, kRemindersFiredKey), "2026-12-16T09:30 t1\n");

  // The clock hasn't moved: the stored mark for t1 is what keeps it from reminding again.
  const ReminderCheck again = check_reminders(app);
  EXPECT_TRUE(again.notices.empty());
  EXPECT_EQ(again.wake_in, 20 * 60);

  set_now("2026-12-16T10:20");
  // A reminder is due at its exact minute, not just after it. With t3 fired nothing is left to
  // wait for, so the next check gives no wake time.
  EXPECT_EQ(summaries(check_reminders(app)), std::vector<std::string>{"Call back"});
  EXPECT_EQ(check_reminders(app).wake_in, std::nullopt);
}

TEST_F(StoredRemindersTest, DailySummaryListsWhatIsDueOrKeepsQuiet) {
  store({{"t1", "Overdue", "2026-12-10", false, ""},
         {"t2", "Today", "2026-12-16", false, ""},
         {"t3", "Done today", "2026-12-16", true, ""},
         {"t4", "Tomorrow", "2026-12-17", false, ""}});
  // Has to come before the settings command: at the fixture's 10:00, a summary time of 08:15 would
  // already be past and today would be marked as shown.
  set_now("2026-12-16T08:00");
  ASSERT_TRUE(dispatch_command(app, "set_reminder_settings", {{"dailySummary", true}, {"summaryTime", "08:15"}}));
  ReminderCheck before_time = check_reminders(app);
  EXPECT_TRUE(before_time.notices.empty());
  EXPECT_EQ(before_time.wake_in, 15 * 60);

  set_now("2026-12-16T08:15");
  const ReminderCheck at_time = check_reminders(app);
  // t1 is overdue and t2 is due today, which makes two. t3 is completed and t4 is due tomorrow, so
  // neither counts.
  ASSERT_EQ(summaries(at_time), std::vector<std::string>{"2 tasks due today or overdue"});
  EXPECT_EQ(at_time.notices[0].body, "Overdue\nToday");
  // The empty id is how handle_reminder_action() can tell the summary from a task's reminder.
  EXPECT_TRUE(at_time.notices[0].task_id.empty());
  // No task here has a reminder time, so the next thing to wait for is tomorrow's summary at
  // 08:15.
  EXPECT_EQ(at_time.wake_in, 24 * 60 * 60);
  EXPECT_TRUE(check_reminders(app).notices.empty()) << "once a day";

  // Nothing due the next day: the day is marked, nothing is shown.
  store({{"t4", "Someday", "", false, ""}});
  set_now("2026-12-17T08:15");
  EXPECT_TRUE(check_reminders(app).notices.empty());
  EXPECT_EQ(storage::read_meta(app.storage, kSummaryShownKey), "2026-12-17");
}

TEST(ReminderMarksText, RoundTripsAndToleratesDamage) {
  ReminderMarks marks;
  // Pairs hold the id first, but the text puts the time first: it has a fixed width, so the rest
  // of the line can be an id with spaces.
  marks.fired = {{"a", "2026-12-16T09:00"}, {"id with spaces", "2026-12-16T10:00"}};
  marks.summary_day = "2026-12-16";
  EXPECT_EQ(encode_reminder_marks(marks), "2026-12-16T09:00 a\n2026-12-16T10:00 id with spaces\n");
  // The summary day isn't part of the encoded text, so it is handed to the decoder separately.
  EXPECT_EQ(decode_reminder_marks(encode_reminder_marks(marks), "2026-12-16"), marks);
  // Just the second line is whole. The others are no mark at all, a time without an id, an empty
  // line, and a time not followed by a space; each is skipped without losing the good one.
  const auto damaged = decode_reminder_marks("garbage\n2026-12-16T09:00 a\n2026-12-16T09:00\n\n2026-12-16T09:00_b", "");
  EXPECT_EQ(damaged.fired, (std::set<std::pair<std::string, std::string>>{{"a", "2026-12-16T09:00"}}));
}

}  // namespace
}  // namespace tickwell
