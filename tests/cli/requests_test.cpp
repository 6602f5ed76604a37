// The request commands: each valid command line leaves exactly one request
// file that the inbox accepts; each invalid one leaves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <thread>

#include "cli/request_file.hpp"
#include "cli_support.hpp"
#include "storage/inbox.hpp"
#include "storage/sample_workspace.hpp"

namespace tickwell::test {
namespace {

namespace fs = std::filesystem;

// "add --due today" becomes "3_add_due_today": readable in ctest's list, unique by index.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  // gtest wants names of parameterized tests to be unique and made of ASCII letters, digits and
  // underscores. The index comes first so that two command lines that look alike once their
  // punctuation is dropped still get different names.
  std::string name = std::to_string(info.index);
  for (std::string_view argument : info.param.arguments) {
    name += '_';
    // The cut to 12 characters comes before the filter: "2026-02-31T08:00" is cut to
    // "2026-02-31T0" and ends as 20260231T0. An empty argument leaves just its underscore. The
    // explicit ranges drop the bytes of a character such as ÷ in any locale.
    for (char c : argument.substr(0, 12)) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
    }
  }
  return name;
}

// The name spells the sandbox's clock in UTC: the date, the time of day, then the nanoseconds
// within the second. It has to change together with now_nanoseconds in CliSandbox.
constexpr std::string_view kFirstName = "tickwell-20261215-120000-000000001.json";

// The arguments are views that own no text, so a case has to be built from string literals or from
// strings that outlive it. The json member holds the file's exact text without its closing line
// break.
struct ValidCase {
  std::vector<std::string_view> arguments;
  std::string json;
};

// gtest calls this to show the parameter of a failed test and finds it through the namespace of
// ValidCase, so it must stay in that namespace. The brackets make blanks visible, as in [ 2026-1-5
// ].
void PrintTo(const ValidCase& c, std::ostream* os) {
  for (std::string_view argument : c.arguments) *os << '[' << argument << "] ";
}

class ValidRequest : public ::testing::TestWithParam<ValidCase> {};

// Follows a request all the way: the command prints the name of the file it wrote, the file's text
// is compared byte for byte, and then the inbox itself has to read it. That last step ties the two
// sides together, so a change to the format on one side alone fails here.
TEST_P(ValidRequest, WritesOneFileThatTheInboxAccepts) {
  CliSandbox sandbox;
  const auto run = sandbox.run(GetParam().arguments);

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, std::string(kFirstName) + "\n");
  ASSERT_EQ(names_in(sandbox.inbox()), std::vector<std::string>{std::string(kFirstName)});
  // Keys come in a fixed order, whatever the order of the options: the update typed with
  // --project, --priority, --due, --title and --note expects project, title, note, dueDate,
  // priority.
  EXPECT_EQ(read_text(sandbox.inbox() / kFirstName), GetParam().json + "\n");

  // The inbox takes it as a valid request and hands it over unchanged.
  auto entries = storage::take_inbox_entries(sandbox.storage.context);
  ASSERT_TRUE(entries.has_value()) << entries.error();
  ASSERT_EQ(entries->requests.size(), 1u);
  EXPECT_EQ(entries->requests.front().entry.source, kFirstName);
  // Taking a request moves it out of the inbox's top level, which then holds just this folder; a
  // second take would not find the same request there.
  EXPECT_EQ(names_in(sandbox.inbox()), std::vector<std::string>{"processed"});
}

// How the dates come out, from 2026-12-15: "fri" is three days on, the 18th; "24.12." puts the day
// first, while "1/2" puts the month first and, with 2 January already past, lands in 2027; "+2w"
// adds 14 days and gives the 29th. "9:05" with the due date "1/1" becomes 2027-01-01T09:05, but
// "23:59" beside an empty due date falls on today. Rules are brought to one spelling: " Every 1
// Week " becomes "weekly" and "every 2 day" becomes "every 2 days".
INSTANTIATE_TEST_SUITE_P(
    Commands, ValidRequest,
    ::testing::Values(
        ValidCase{{"add", "Buy milk"}, R"({"action":"create","title":"Buy milk"})"},
        ValidCase{{"add", "Buy milk", "--project", "Home", "--note", "2 litres, ÷ by two", "--due", "2026-12-24",
                   "--priority", "high"},
                  R"({"action":"create","project":"Home","title":"Buy milk","note":"2 litres, ÷ by two",)"
                  R"("dueDate":"2026-12-24","priority":"high"})"},
        // Options before the title, the --name=value form, and dates counted from today.
        ValidCase{{"add", "--due=today", "--priority=HIGH", "Call \"Bob\""},
                  R"({"action":"create","title":"Call \"Bob\"","dueDate":"2026-12-15","priority":"high"})"},
        ValidCase{{"add", "Pay rent", "--due", "tomorrow"},
                  R"({"action":"create","title":"Pay rent","dueDate":"2026-12-16"})"},
        // The typed forms of the page's date field, counted from 2026-12-15 (a Tuesday).
        ValidCase{{"add", "Fri", "--due", "fri"}, R"({"action":"create","title":"Fri","dueDate":"2026-12-18"})"},
        ValidCase{{"add", "Eve", "--due", "24.12."}, R"({"action":"create","title":"Eve","dueDate":"2026-12-24"})"},
        ValidCase{{"add", "New year", "--due", "1/2"},
                  R"({"action":"create","title":"New year","dueDate":"2027-01-02"})"},
        ValidCase{{"add", "Soon", "--due=+2w"}, R"({"action":"create","title":"Soon","dueDate":"2026-12-29"})"},
        ValidCase{{"add", "Padded", "--due", " 2026-1-5 "},
                  R"({"action":"create","title":"Padded","dueDate":"2026-01-05"})"},
        ValidCase{{"add", "Leap", "--due", "2028-02-29", "--priority", "Low"},
                  R"({"action":"create","title":"Leap","dueDate":"2028-02-29","priority":"low"})"},
        // After "--" a title may start with a dash.
        ValidCase{{"add", "--", "-5 push-ups"}, R"({"action":"create","title":"-5 push-ups"})"},
        ValidCase{{"complete", "task-1"}, R"({"id":"task-1","action":"complete"})"},
        ValidCase{{"reopen", "task-1"}, R"({"id":"task-1","action":"reopen"})"},
        ValidCase{{"delete", "task-1"}, R"({"id":"task-1","action":"delete"})"},
        ValidCase{{"update", "task-1", "--title", "New title"},
                  R"({"id":"task-1","action":"update","title":"New title"})"},
        // Empty note and due date clear them.
        ValidCase{{"update", "task-1", "--note", "", "--due", ""},
                  R"({"id":"task-1","action":"update","note":"","dueDate":""})"},
        ValidCase{{"update", "task-1", "--project", "Work", "--priority", "medium", "--due", "tomorrow", "--title",
                   "T", "--note", "n"},
                  R"({"id":"task-1","action":"update","project":"Work","title":"T","note":"n",)"
                  R"("dueDate":"2026-12-16","priority":"medium"})"},
        // Rules in their stored form; reminder times as a date and a time, the
        // date typed as --due takes it, or a time on the due date, else today.
        ValidCase{{"add", "Report", "--repeat", " Every 1 Week ", "--remind", "tomorrow 08:30"},
                  R"({"action":"create","title":"Report","repeat":"weekly","remindAt":"2026-12-16T08:30"})"},
        ValidCase{{"add", "Rent", "--due", "1/1", "--remind", "9:05", "--repeat=monthly"},
                  R"({"action":"create","title":"Rent","dueDate":"2027-01-01","repeat":"monthly",)"
                  R"("remindAt":"2027-01-01T09:05"})"},
        ValidCase{{"add", "Call", "--remind", "2026-12-20T18:00"},
                  R"({"action":"create","title":"Call","remindAt":"2026-12-20T18:00"})"},
        ValidCase{{"add", "Stretch", "--remind", "07:45", "--repeat", "every 2 day"},
                  R"({"action":"create","title":"Stretch","repeat":"every 2 days","remindAt":"2026-12-15T07:45"})"},
        ValidCase{{"add", "Eve", "--remind", "24.12.  18:00"},
                  R"({"action":"create","title":"Eve","remindAt":"2026-12-24T18:00"})"},
        ValidCase{{"update", "task-1", "--repeat", "", "--remind", ""},
                  R"({"id":"task-1","action":"update","repeat":"","remindAt":""})"},
        ValidCase{{"update", "task-1", "--remind", "fri 9:00"},
                  R"({"id":"task-1","action":"update","remindAt":"2026-12-18T09:00"})"},
        ValidCase{{"update", "task-1", "--due", "", "--remind", "23:59"},
                  R"({"id":"task-1","action":"update","dueDate":"","remindAt":"2026-12-15T23:59"})"},
        ValidCase{{"update", "task-1", "--repeat", "every 3 days"},
                  R"({"id":"task-1","action":"update","repeat":"every 3 days"})"}),
    case_name<ValidCase>);

struct InvalidCase {
  std::vector<std::string_view> arguments;
  std::string first_line;  // of standard error
  // True where the form of the command line is wrong: an unknown command or option, a missing or
  // surplus argument or option value. False where the form is right but the content is not, such
  // as a bad date, and also for an option given twice, an update without changes and text that is
  // not UTF-8.
  bool shows_usage;
};

void PrintTo(const InvalidCase& c, std::ostream* os) {
  for (std::string_view argument : c.arguments) *os << '[' << argument << "] ";
}

class InvalidCommandLine : public ::testing::TestWithParam<InvalidCase> {};

// Status 2 marks a command line that was turned down before any work was done; failures of the
// data or the system give 1 in the other tests.
TEST_P(InvalidCommandLine, FailsWithStatusTwoAndWritesNothing) {
  CliSandbox sandbox;
  const auto run = sandbox.run(GetParam().arguments);

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // If there is no line break, find returns npos and substr takes the whole text, so empty error
  // output is compared as an empty line and does not throw.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')), GetParam().first_line);
  // Compares two truth values, so usage text that appears where it should not fails the test just
  // as missing text does.
  EXPECT_EQ(run.err.find("Usage: tickwell") != std::string::npos, GetParam().shows_usage) << run.err;
  // Even the inbox folder must be absent, which means that the arguments are checked before
  // anything is created.
  EXPECT_FALSE(fs::exists(sandbox.inbox()));
}

// Many cases sit just beside a valid one. "13/12" fails because the slash form puts the month
// first; "24:00" fails where "23:59" passes; "every 366 days" fails on its count alone; "tomorrow"
// is a due date but lacks the time a reminder needs; "fri 8.30" has a point where the colon
// belongs. An empty priority is refused in an update, although an empty note, due date, rule or
// reminder clears its field. The byte 0xff occurs nowhere in valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Commands, InvalidCommandLine,
    ::testing::Values(
        InvalidCase{{"add", "Milk", "--due", "2026-13-01"},
                    "tickwell: invalid due date '2026-13-01': use YYYY-MM-DD, 24.12., 12/24, today, tomorrow, a weekday or +3d", false},
        InvalidCase{{"add", "Milk", "--due", "2026-02-31"},
                    "tickwell: invalid due date '2026-02-31': use YYYY-MM-DD, 24.12., 12/24, today, tomorrow, a weekday or +3d", false},
        InvalidCase{{"add", "Milk", "--due", "next week"},
                    "tickwell: invalid due date 'next week': use YYYY-MM-DD, 24.12., 12/24, today, tomorrow, a weekday or +3d", false},
        InvalidCase{{"add", "Milk", "--due", "13/12"},
                    "tickwell: invalid due date '13/12': use YYYY-MM-DD, 24.12., 12/24, today, tomorrow, a weekday or +3d", false},
        InvalidCase{{"update", "t1", "--due", "+3m"},
                    "tickwell: invalid due date '+3m': use YYYY-MM-DD, 24.12., 12/24, today, tomorrow, a weekday or +3d", false},
        InvalidCase{{"add", "Milk", "--priority", "urgent"},
                    "tickwell: invalid priority 'urgent': use low, medium or high", false},
        InvalidCase{{"update", "t1", "--priority", ""}, "tickwell: invalid priority '': use low, medium or high",
                    false},
        InvalidCase{{"add", "   "}, "tickwell: the title must not be empty", false},
        InvalidCase{{"update", "t1", "--title", " "}, "tickwell: the title must not be empty", false},
        InvalidCase{{"complete", " "}, "tickwell: the task ID must not be empty", false},
        InvalidCase{{"add", "Milk", "--project", ""}, "tickwell: the project name must not be empty", false},
        InvalidCase{{"update", "t1"},
                    "tickwell: update needs at least one of --title, --project, --note, --due, --priority, --repeat "
                    "or --remind",
                    false},
        InvalidCase{{"add", "Milk", "--repeat", "fortnightly"},
                    "tickwell: invalid repeat rule 'fortnightly': use daily, weekdays, weekly, monthly, yearly or "
                    "every N days|weeks|months|years",
                    false},
        InvalidCase{{"update", "t1", "--repeat", "every 366 days"},
                    "tickwell: invalid repeat rule 'every 366 days': use daily, weekdays, weekly, monthly, yearly or "
                    "every N days|weeks|months|years",
                    false},
        InvalidCase{{"add", "Milk", "--remind", "tomorrow"},
                    "tickwell: invalid reminder time 'tomorrow': use YYYY-MM-DDTHH:MM, a DATE and a time such as "
                    "'tomorrow 08:30', or HH:MM",
                    false},
        InvalidCase{{"add", "Milk", "--remind", "24:00"},
                    "tickwell: invalid reminder time '24:00': use YYYY-MM-DDTHH:MM, a DATE and a time such as "
                    "'tomorrow 08:30', or HH:MM",
                    false},
        InvalidCase{{"add", "Milk", "--remind", "2026-02-31T08:00"},
                    "tickwell: invalid reminder time '2026-02-31T08:00': use YYYY-MM-DDTHH:MM, a DATE and a time "
                    "such as 'tomorrow 08:30', or HH:MM",
                    false},
        InvalidCase{{"update", "t1", "--remind", "soon 08:30"},
                    "tickwell: invalid reminder time 'soon 08:30': use YYYY-MM-DDTHH:MM, a DATE and a time such as "
                    "'tomorrow 08:30', or HH:MM",
                    false},
        InvalidCase{{"update", "t1", "--remind", "fri 8.30"},
                    "tickwell: invalid reminder time 'fri 8.30': use YYYY-MM-DDTHH:MM, a DATE and a time such as "
                    "'tomorrow 08:30', or HH:MM",
                    false},
        InvalidCase{{"complete", "t1", "--repeat", "daily"}, "tickwell: unknown option '--repeat' for complete", true},
        InvalidCase{{"add", "Milk", "--due", "today", "--due", "tomorrow"}, "tickwell: '--due' is given twice",
                    false},
        InvalidCase{{"add", "Milk\xff"}, "tickwell: the arguments must be valid UTF-8 text", false},
        InvalidCase{{"frobnicate"}, "tickwell: unknown command 'frobnicate'", true},
        InvalidCase{{"capture", "now"}, "tickwell: unexpected argument 'now'", true},
        InvalidCase{{"add", "Milk", "--colour", "red"}, "tickwell: unknown option '--colour' for add", true},
        InvalidCase{{"add", "Milk", "--title", "x"}, "tickwell: unknown option '--title' for add", true},
        InvalidCase{{"complete", "t1", "--note", "x"}, "tickwell: unknown option '--note' for complete", true},
        InvalidCase{{"add", "Milk", "-x"}, "tickwell: unknown option '-x' for add", true},
        InvalidCase{{"add"}, "tickwell: add needs a TITLE", true},
        InvalidCase{{"add", "Buy", "milk"}, "tickwell: add takes one TITLE; put a title of several words in quotes",
                    true},
        InvalidCase{{"delete"}, "tickwell: delete needs a task ID", true},
        InvalidCase{{"reopen", "t1", "t2"}, "tickwell: unexpected argument 't2'", true},
        InvalidCase{{"add", "Milk", "--note"}, "tickwell: '--note' needs a value", true},
        InvalidCase{{"list", "--json=yes"}, "tickwell: '--json' takes no value", true},
        InvalidCase{{"list", "Home"}, "tickwell: unexpected argument 'Home'", true}),
    case_name<InvalidCase>);

// What the inbox can never take, the command line never writes: the same
// size limit and checks, applied to the bytes it would write.
TEST(CommandLine, RefusesARequestTheInboxWouldRefuse) {
  // 130 KiB of U+0001 to U+0007, each written as six bytes (\u0001).
  const std::string controls = [] {
    std::string text;
    // The values run from 1 to 7 because JSON has no short escape for them, as it has for the tab
    // or the line break. 133,120 such characters therefore take 798,720 bytes. Title and note
    // together take 1,597,440, and the 41 bytes around them give the 1,597,481 of the error text.
    // The update carries them once and stays below the limit.
    for (int i = 0; text.size() < 130 * 1024; ++i) text += static_cast<char>(1 + i % 7);
    return text;
  }();
  // {"action":"create","title":"…"} and a newline: 31 bytes besides the title.
  constexpr std::size_t kLimit = 1024 * 1024;
  // The limit is inclusive and counts the closing line break: 1,048,545 title bytes and the other
  // 31 make exactly 1,048,576. One byte more gives the 1,048,577 in the error text.
  const std::string at_limit(kLimit - 31, 't');
  const std::string over_limit(kLimit - 30, 't');
  // The space after \x7f is needed: a hex escape takes as many hex digits as follow, so a "b"
  // right behind it would become part of the number.
  const std::string short_controls = "a\x01\x1f\t\x7f b";  // written as \u0001 and so on, still small

  struct Case {
    const char* what;
    std::vector<std::string_view> arguments;
    bool written;
    std::string error;
  };
  // The arguments are views into the strings built above, which therefore have to stay alive and
  // unchanged until the loop is done.
  const Case cases[] = {
      {"control characters six times their size", {"add", controls, "--note", controls}, false,
       "tickwell: the request would take 1597481 bytes, more than the 1 MiB the inbox reads\n"},
      {"one byte over", {"add", over_limit}, false,
       "tickwell: the request would take 1048577 bytes, more than the 1 MiB the inbox reads\n"},
      {"exactly at the limit", {"add", at_limit}, true, ""},
      {"control characters that fit", {"add", short_controls, "--note", short_controls}, true, ""},
      {"an update that fits", {"update", "t1", "--note", controls}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A sandbox for each case: the checks below count the files in the inbox, and a request left
    // by an earlier case would upset them.
    CliSandbox sandbox;
    const auto run = sandbox.run(c.arguments);
    EXPECT_EQ(run.status, c.written ? 0 : 2);
    EXPECT_EQ(run.err, c.error);
    if (!c.written) {
      EXPECT_EQ(run.out, "");
      EXPECT_FALSE(fs::exists(sandbox.inbox()));
      continue;
    }
    ASSERT_EQ(names_in(sandbox.inbox()).size(), 1u);
    // The way back through the inbox shows that escaping loses nothing: the title or note it
    // returns must equal the argument as typed, control characters included.
    auto taken = storage::take_inbox_entries(sandbox.storage.context);
    ASSERT_TRUE(taken.has_value()) << taken.error();
    EXPECT_EQ(taken->refused, 0u);
    ASSERT_EQ(taken->requests.size(), 1u);
    const storage::InboxEntry& entry = taken->requests[0].entry;
    // The position of the text depends on the command: it is argument 1 of "add TITLE" and
    // argument 3 of "update t1 --note TEXT".
    if (c.arguments[0] == "add") {
      EXPECT_EQ(entry.title, std::string(c.arguments[1]));
    } else {
      EXPECT_EQ(entry.note, std::string(c.arguments[3]));
    }
  }
}

// What a launcher passes (its own options, files, addresses) starts the
// window, which takes the app's own options and lists the rest as ignored.
TEST(CommandLine, AFirstWordThatIsNoCommandStartsTheWindow) {
  struct Case {
    std::vector<std::string_view> arguments;
    cli::WindowLaunch launch;
  };
  // The first argument decides. Behind "-x" or "--automation" the word "add" is no longer a
  // command and ends up among the ignored arguments. An option of the app is taken and not listed.
  // A path is known by its slash and an address by its scheme, while "capture" is a command that
  // also opens the window.
  const std::vector<Case> cases{
      {{}, {}},
      {{"--automation"}, {}},
      {{"--foo"}, {.capture = false, .ignored = {"--foo"}}},
      {{"-x", "--automation", "add"}, {.capture = false, .ignored = {"-x", "add"}}},
      {{"--automation", "add", "x"}, {.capture = false, .ignored = {"add", "x"}}},
      {{"/home/me/notes.txt"}, {.capture = false, .ignored = {"/home/me/notes.txt"}}},
      {{"./notes.txt", "--bar=1"}, {.capture = false, .ignored = {"./notes.txt", "--bar=1"}}},
      {{"~/x"}, {.capture = false, .ignored = {"~/x"}}},
      {{"file:///tmp/a%20b"}, {.capture = false, .ignored = {"file:///tmp/a%20b"}}},
      {{"mailto:me@example.org"}, {.capture = false, .ignored = {"mailto:me@example.org"}}},
      {{"capture"}, {.capture = true, .ignored = {}}},
      {{"capture", "--automation"}, {.capture = true, .ignored = {}}},
  };
  CliSandbox sandbox;
  for (const auto& [arguments, launch] : cases) {
    // No status means that the window should take over, so the command line itself must stay
    // silent and leave the inbox alone.
    const auto run = sandbox.run(arguments);
    EXPECT_FALSE(run.status.has_value());
    EXPECT_EQ(run.launch, launch) << (arguments.empty() ? "(none)" : arguments.front());
    EXPECT_EQ(run.out + run.err, "");
  }
  EXPECT_FALSE(fs::exists(sandbox.inbox()));
}

// Launchers never pass a bare word; one that is no command is a typing mistake.
TEST(CommandLine, AnUnknownBareWordStaysAUsageError) {
  CliSandbox sandbox;
  // Near misses for each way to start the window: "Capture" differs from the command in case,
  // "notes.txt" has no slash, ":x" has nothing before the colon, and "1x:y" begins with a digit,
  // which a URI scheme can't.
  for (const std::string_view word : {"frobnicate", "Capture", "notes.txt", ":x", "1x:y"}) {
    const auto run = sandbox.run({word});
    EXPECT_EQ(run.status, 2) << word;
    EXPECT_TRUE(run.err.starts_with("tickwell: unknown command '" + std::string(word) + "'\n")) << run.err;
  }
}

TEST(CommandLine, TheIgnoredLineNamesEveryArgument) {
  // Each argument gets its own quotes, so one with a blank, such as "/a b", can still be told from
  // two.
  EXPECT_EQ(cli::ignored_arguments_line({"--foo", "/a b"}), "tickwell: ignoring what it does not take: '--foo' '/a b'");
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  CliSandbox sandbox;
  // The last form asks for help behind a command. It must win over the missing title, which would
  // otherwise be a usage error with status 2.
  for (const auto& arguments : {std::vector<std::string_view>{"--help"}, std::vector<std::string_view>{"-h"},
                                std::vector<std::string_view>{"add", "--help"}}) {
    const auto run = sandbox.run(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("Usage: tickwell")) << run.out;
    // A line from the middle of the text: "add --help" prints the usage of the other commands too.
    EXPECT_NE(run.out.find("update ID [--title TEXT]"), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
  const auto version = sandbox.run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Tickwell 0.9.0\n");
  EXPECT_FALSE(fs::exists(sandbox.inbox()));
}

TEST(CommandLine, ADataDirectoryThatCantBeFoundFailsWithItsReason) {
  // Sets up the environment by hand, because CliSandbox passes a data directory that exists as a
  // path, and this test needs the error in its place.
  std::ostringstream out, err;
  const std::vector<std::string_view> arguments{"add", "Milk"};
  const cli::Environment environment{
      .out = out,
      .err = err,
      .data_dir = std::unexpected(std::string("Could not find the application data directory: no HOME")),
      .today = std::chrono::year_month_day{},
      .now_nanoseconds = 0,
      .is_app_option = automation_only,
  };
  // std::get throws when the outcome holds a window launch, so that wrong result fails the test as
  // well. The status is 1 because the arguments are fine and the system is at fault.
  EXPECT_EQ(std::get<int>(cli::run_cli(arguments, environment)), 1);
  EXPECT_EQ(err.str(), "tickwell: Could not find the application data directory: no HOME\n");
}

TEST(RequestFile, NamesSortInTheOrderTheRequestsWereMade) {
  TempDir dir;
  std::vector<std::string> written;
  // Within one nanosecond, a second later, and after the clock stepped back an hour.
  const std::int64_t base = 1'797'336'000'000'000'000;
  // The first two calls share a clock value, so the second moves on by one nanosecond to
  // 000000001. The third has a later clock and keeps it. The fourth has a clock from 11:00 and
  // would sort first; it is placed one nanosecond after the latest name instead, at
  // 120001-000000001.
  for (std::int64_t at : {base, base, base + 1'000'000'000, base - 3'600'000'000'000}) {
    auto name = cli::write_request_file(dir.path, "{\"title\":\"x\"}\n", at);
    ASSERT_TRUE(name.has_value()) << name.error();
    written.push_back(*name);
  }
  EXPECT_EQ(written, (std::vector<std::string>{
                         "tickwell-20261215-120000-000000000.json",
                         "tickwell-20261215-120000-000000001.json",
                         "tickwell-20261215-120001-000000000.json",
                         "tickwell-20261215-120001-000000001.json",
                     }));
  // Only the four requests: no temporary file stays behind.
  EXPECT_EQ(names_in(dir.path), written);
}

TEST(RequestFile, ConcurrentWritersNeverReplaceEachOther) {
  TempDir dir;
  constexpr int kWriters = 8;
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    // Takes i by value, since the loop changes it while the threads run. The folder is taken by
    // reference and outlives them, as they are joined below.
    writers.emplace_back([&dir, i] {
      // Every writer sees the same clock: only the no-replace rename keeps them apart.
      auto name = cli::write_request_file(dir.path, "{\"title\":\"" + std::to_string(i) + "\"}\n", 42);
      EXPECT_TRUE(name.has_value());
    });
  }
  // All writers must have ended before the folder is listed, or a file that is still to come would
  // be missed.
  for (auto& writer : writers) writer.join();
  const auto names = names_in(dir.path);
  // Eight files alone would not prove that each request survived; together with the check below
  // that no two have the same text, they do.
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kWriters));
  std::vector<std::string> titles;
  for (const auto& name : names) titles.push_back(read_text(dir.path / name));
  std::ranges::sort(titles);
  // std::ranges::unique returns the leftover tail behind the distinct elements. It is empty, and
  // so begins at the end, when there was no duplicate. Duplicates are found only side by side,
  // hence the sort before it.
  EXPECT_EQ(std::ranges::unique(titles).begin(), titles.end());
}

// A request may be the first thing Tickwell writes: the data folder it
// makes for it is private, and so is the request.
TEST(RequestFile, TheFirstRequestMakesAPrivateDataFolder) {
  // With this mask, a folder made with default permissions would be readable by everyone (0755).
  // Setting it here makes the test independent of a stricter mask in the surrounding shell, which
  // could hide a missing restriction. The mask belongs to the whole process, so it is put back
  // right after the command.
  const mode_t saved = ::umask(022);
  CliSandbox sandbox;
  const auto run = sandbox.run({"add", "Water the plants"});
  ::umask(saved);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto mode = [](const fs::path& path) { return fs::status(path).permissions(); };
  // Private means 0700 for both folders and 0600 for the request file, with nothing for the group
  // or others.
  EXPECT_EQ(mode(sandbox.storage.data_dir()), fs::perms::owner_all);
  EXPECT_EQ(mode(sandbox.inbox()), fs::perms::owner_all);
  EXPECT_EQ(mode(sandbox.inbox() / kFirstName), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(RequestFile, AnInboxThatCantBeCreatedIsReported) {
  TempDir dir;
  // A plain file stands where the inbox's parent folder should be. No folder can be made below it,
  // even with root's rights, which would get past a test built on missing permissions.
  write_text(dir.path / "file", "");
  auto name = cli::write_request_file(dir.path / "file" / "inbox", "{}", 0);
  ASSERT_FALSE(name.has_value());
  EXPECT_TRUE(name.error().starts_with("Could not create the inbox folder: ")) << name.error();
}

}  // namespace
}  // namespace tickwell::test
