// Taking request files from the inbox folder: which files count, which
// requests pass, where each file goes, and the per-call limit.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/database.hpp"
#include "storage/inbox.hpp"
#include "storage/sample_workspace.hpp"
#include "storage/workspace.hpp"
#include "storage/temp_dir.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::read_text;
using test::write_text;

// Gives the file a last change well in the past: a request that fails to
// parse is marked invalid only once nobody can still be writing it.
void settle(const fs::path& file) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(10));
}

void settle_all(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) settle(entry.path());
  }
}

// The tests drop files into inbox and then take them. take_raw is a single call: the requests it
// returns stay on record in the database and come back in the next answer. take adds the save that
// clears those records, so the next take returns only new requests. Accepted files move to
// processed under a name that starts with the test clock's seconds, 1700000000 unless a test
// changes it; refused requests stay in inbox with .invalid added. Members are initialised in
// order, so t must stay first: inbox is built from it.
struct InboxTest : ::testing::Test {
  test::TestContext t;
  fs::path inbox = t.data_dir() / "inbox";
  fs::path processed = inbox / "processed";

  // Only inbox is made here. The processed folder is left to the call under test, and one test
  // puts a plain file in its place.
  void SetUp() override { fs::create_directories(inbox); }

  // One call, as the core answers it.
  InboxTake take_raw() {
    auto taken = take_inbox_entries(t.context);
    EXPECT_TRUE(taken) << taken.error();
    return taken ? *taken : InboxTake{};
  }

  // One drain whose batch a save then holds: the entries of one call, their
  // records cleared by a save that names them.
  std::vector<InboxEntry> take() {
    const InboxTake taken = take_raw();
    // Entries and keys are collected side by side: the save needs the keys to clear the records,
    // while the callers compare the entries.
    std::vector<InboxEntry> entries;
    std::vector<std::string> keys;
    for (const auto& request : taken.requests) {
      entries.push_back(request.entry);
      keys.push_back(request.key);
    }
    // With no keys there is nothing to clear, so no save is made. A loop that calls take until it
    // is empty relies on the save: without it the same requests would come back for ever.
    if (!keys.empty()) {
      auto saved = save_data(t.context, test::small_workspace(), keys);
      EXPECT_TRUE(saved) << saved.error();
    }
    return entries;
  }

  // Reads the table directly, without a take that could add to it, and in seq order, the order in
  // which the tests expect the answers.
  std::vector<std::string> keys_on_record() {
    std::vector<std::string> keys;
    auto db = open_database(t.context);
    auto statement = prepare_statement(db.value().get(), "SELECT request FROM inbox_taken ORDER BY seq");
    while (sqlite3_step(statement.value().get()) == SQLITE_ROW) {
      // The text pointer belongs to SQLite and holds only until the next step, so it is copied
      // into a string at once.
      keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement->get(), 0)));
    }
    return keys;
  }
};

std::vector<std::string> keys_of(const InboxTake& taken) {
  std::vector<std::string> keys;
  for (const auto& request : taken.requests) keys.push_back(request.key);
  return keys;
}

std::vector<std::string> titles_of(const InboxTake& taken) {
  std::vector<std::string> titles;
  // A request without a title shows as a dash, so it still takes its place and the positions of
  // the others don't shift.
  for (const auto& request : taken.requests) titles.push_back(request.entry.title.value_or("-"));
  return titles;
}

// Each case is checked in two ways: the accepted ones must come back as entries in table order,
// and each file must end up in the one place that its outcome calls for, archived or marked.
TEST_F(InboxTest, ChecksEachRequest) {
  struct Case {
    const char* content;
    bool accepted;
    const char* why;
  };
  const Case cases[] = {
      {R"({"title":"Buy milk"})", true, "a title alone is a create"},
      {R"({"action":"create","title":"x","dueDate":"2024-02-29"})", true, "a leap day"},
      {R"({"title":"x","dueDate":"tomorrow"})", true, "a date counted from today"},
      {R"({"title":"x","dueDate":"Fri"})", true, "a weekday"},
      {R"({"title":"x","dueDate":"24.12."})", true, "day first"},
      {R"({"action":" create ","title":"x","dueDate":" 2024-12-01 "})", true, "blanks around values"},
      {R"({"title":"x","dueDate":""})", true, "an empty due date"},
      {R"({"title":"x","priority":"urgent","project":"?"})", true, "create doesn't check priority"},
      {R"({"title":"x","source":"ignored","extra":[1]})", true, "unknown keys"},
      {R"({"action":"complete","id":"t1"})", true, "complete"},
      {R"({"action":"reopen","id":"t1","title":"   "})", true, "reopen checks only the id"},
      {R"({"action":"delete","id":"t1"})", true, "delete"},
      {R"({"action":"update","id":"t1","priority":" HIGH "})", true, "update priority in capitals"},
      {R"({"action":"update","id":"t1","note":""})", true, "an empty text counts as present"},
      {R"({"action":"update","id":"t1","dueDate":"+2w"})", true, "two weeks on"},
      {R"({"title":"x","repeat":"Every 2 Weeks","remindAt":"2024-03-01T08:30"})", true, "create with rule and reminder"},
      {R"({"title":"x","repeat":null,"remindAt":null})", true, "create with null rule and reminder"},
      {R"({"action":"update","id":"t1","repeat":"weekly"})", true, "update of the rule alone"},
      {R"({"action":"update","id":"t1","repeat":""})", true, "clearing the rule alone"},
      {R"({"action":"update","id":"t1","remindAt":" 2024-02-29T23:59 "})", true, "update of the reminder alone"},
      {R"({"action":"update","id":"t1","remindAt":""})", true, "clearing the reminder alone"},
      {R"({"action":"complete","id":"t1","repeat":"sometimes"})", true, "complete checks only the id"},
      {R"({"action":"Create","title":"x"})", false, "action letter case"},
      {R"({"action":"archive","id":"t1"})", false, "unknown action"},
      {R"({"action":null,"title":"x"})", false, "null action"},
      {R"({})", false, "create without a title"},
      {R"({"title":" \t\u00a0\u3000"})", false, "a title of Unicode blanks"},
      {R"({"title":"x","dueDate":"2024-13-01"})", false, "month 13"},
      {R"({"title":"x","dueDate":"2024-00-10"})", false, "month 00"},
      {R"({"title":"x","dueDate":"2024-01-32"})", false, "day 32"},
      {R"({"title":"x","dueDate":"2024-02-31"})", false, "the 31st of February"},
      {R"({"title":"x","dueDate":"2023-02-29"})", false, "a leap day outside a leap year"},
      {R"({"title":"x","dueDate":"0000-01-31"})", false, "the year 0"},
      {R"({"title":"x","dueDate":"13/12"})", false, "month 13, month first"},
      {R"({"title":"x","dueDate":"２０２４-01-01"})", false, "digits that are not ASCII"},
      {R"({"action":"delete","id":"  "})", false, "an id of blanks"},
      {R"({"action":"complete"})", false, "no id"},
      {R"({"action":"update","id":"t1"})", false, "update with an id only"},
      {R"({"action":"update","id":"t1","title":null,"note":null})", false, "nulls count as absent"},
      {R"({"action":"update","id":"t1","priority":""})", false, "an empty priority"},
      {R"({"action":"update","id":"t1","title":" "})", false, "a blank title"},
      {R"({"action":"update","id":"t1","dueDate":"soon"})", false, "a bad due date"},
      {R"({"title":"x","repeat":"fortnightly"})", false, "create with an unknown rule"},
      {R"({"action":"update","id":"t1","repeat":"every 0 days"})", false, "update with a rule out of range"},
      {R"({"title":"x","remindAt":"2024-03-01 08:30"})", false, "a reminder without the T"},
      {R"({"title":"x","remindAt":"2023-02-29T08:00"})", false, "a reminder on a day that doesn't exist"},
      {R"({"action":"update","id":"t1","remindAt":"tomorrow"})", false, "a reminder as a typed date"},
      {R"({"action":"update","id":"t1","remindAt":"2024-03-01T24:00"})", false, "a reminder at hour 24"},
      {R"({"title":"x","repeat":7})", false, "a number for a rule"},
      {R"({"action":"update","id":"t1","remindAt":false})", false, "a boolean for a reminder"},
      {R"({"action":"update","id":"t1","repeat":null,"remindAt":null})", false, "nulls change nothing"},
      {R"({"id":null,"title":"x"})", false, "a null id"},
      {R"({"title":5})", false, "a number for a text"},
      {R"({"title":"x","title":"y"})", false, "a key twice"},
      {R"({"title":"x"} trailing)", false, "text after the object"},
      {R"(["title"])", false, "not an object"},
      {R"({"title":"x")", false, "cut short"},
      {"", false, "empty file"},
  };
  std::vector<std::string> accepted_names;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The leading zero keeps name order equal to table order: without it req-10 would sort before
    // req-2.
    const std::string name = "req-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".json";
    write_text(inbox / name, cases[i].content);
    if (cases[i].accepted) accepted_names.push_back(name);
  }
  // The empty and cut-short cases can't be parsed, and while fresh they would be left waiting
  // instead of marked.
  settle_all(inbox);
  // More files than one call reads: taken in turns, in name order.
  std::vector<std::string> sources;
  // There are 58 cases and one call takes at most 50 files. The first call returns the 22 accepted
  // requests and marks 28 files; the second marks the last 8 and returns nothing, which ends the
  // loop. A batch of refused files alone therefore stops the loop, so the accepted cases stand
  // first, and with this split a table of more than 100 rows would leave files untaken.
  for (auto entries = take(); !entries.empty(); entries = take()) {
    for (const auto& e : entries) sources.push_back(e.source);
  }
  EXPECT_EQ(sources, accepted_names);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string stem = "req-" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    SCOPED_TRACE(cases[i].why);
    EXPECT_FALSE(fs::exists(inbox / (stem + ".json")));
    EXPECT_EQ(fs::exists(processed / ("1700000000-" + stem + ".json")), cases[i].accepted);
    EXPECT_EQ(fs::exists(inbox / (stem + ".json.invalid")), !cases[i].accepted);
  }
}

TEST_F(InboxTest, HandsOverValuesUntrimmedWithTheFileNameAsSource) {
  write_text(inbox / "only-title.json", R"({"title":"Buy milk"})");
  write_text(inbox / "update.json",
             R"({"action":"update","id":" t9 ","priority":" HIGH ","dueDate":" 2024-2-29 ",)"
             R"("project":"Home","note":"n","source":"someone else"})");
  t.set_clock(1'700'000'123);
  const auto entries = take();
  ASSERT_EQ(entries.size(), 2u);
  // The missing action stays empty, although the request is treated as a create; the taker doesn't
  // fill it in.
  EXPECT_EQ(entries[0], (InboxEntry{.id = "", .action = "", .project = std::nullopt,
                                    .title = "Buy milk", .note = std::nullopt,
                                    .due_date = std::nullopt, .priority = std::nullopt,
                                    .source = "only-title.json"}));
  // Only the due date is rewritten: 2024-2-29 with its blanks becomes 2024-02-29, while the id and
  // the priority keep theirs. The source key in the JSON loses against the file name.
  EXPECT_EQ(entries[1], (InboxEntry{.id = " t9 ", .action = "update", .project = "Home",
                                    .title = std::nullopt, .note = "n",
                                    .due_date = "2024-02-29", .priority = " HIGH ",
                                    .source = "update.json"}));
  EXPECT_EQ(names_in(processed), (std::vector<std::string>{"1700000123-only-title.json",
                                                          "1700000123-update.json"}));
  EXPECT_EQ(read_text(processed / "1700000123-only-title.json"), R"({"title":"Buy milk"})");
  EXPECT_EQ(names_in(inbox), std::vector<std::string>{"processed"});
  EXPECT_TRUE(take().empty());  // handed over once
}

TEST_F(InboxTest, HandsOverTypedDueDatesAsTheDatesTheyNameOnTheDayTaken) {
  // Noon UTC on Tuesday 2023-11-14: the same local day in every zone within twelve hours.
  t.set_clock(1'699'963'200);
  // Counted from Tuesday the 14th: fri is three days on, the 17th, and two weeks on is the 28th.
  // 24.12. is still to come in 2023, but 1/2 is read month first as 2 January, which has passed,
  // so it falls in 2024. Blanks become an empty text, which differs from an absent due date.
  const std::pair<const char*, const char*> cases[] = {
      {"tomorrow", "2023-11-15"}, {"fri", "2023-11-17"}, {"+2w", "2023-11-28"},
      {"24.12.", "2023-12-24"},   {"1/2", "2024-01-02"}, {"  ", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    write_text(inbox / ("due-" + std::to_string(i) + ".json"),
               std::string(R"({"title":"x","dueDate":")") + cases[i].first + R"("})");
  }
  const auto entries = take();
  ASSERT_EQ(entries.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first);
    const auto& entry = *std::ranges::find(entries, "due-" + std::to_string(i) + ".json", &InboxEntry::source);
    EXPECT_EQ(entry.due_date, std::optional<std::string>(cases[i].second));
  }
}

TEST_F(InboxTest, HandsOverRulesAndReminderTimesInTheirStoredForms) {
  using Text = std::optional<std::string>;
  const auto entry = [](std::string id, std::string action, Text title, Text repeat, Text remind_at) {
    InboxEntry e;
    e.id = std::move(id);
    e.action = std::move(action);
    e.title = std::move(title);
    e.repeat = std::move(repeat);
    e.remind_at = std::move(remind_at);
    return e;
  };
  // Rules are put in one spelling: every 1 week becomes weekly, and 007 becomes 7. Blanks give an
  // empty text, which clears the value, while null leaves it absent. Complete and delete drop both
  // fields, whether their values are good or bad.
  const std::pair<const char*, InboxEntry> cases[] = {
      {R"({"title":"x","repeat":"  EVERY 1 week ","remindAt":" 2024-03-01T08:30\t"})",
       entry("", "", "x", "weekly", "2024-03-01T08:30")},
      {R"({"action":"update","id":"t1","repeat":"every 007 days"})",
       entry("t1", "update", {}, "every 7 days", {})},
      {R"({"action":"update","id":"t1","repeat":"   ","remindAt":" "})", entry("t1", "update", {}, "", "")},
      {R"({"title":"x","repeat":null})", entry("", "", "x", {}, {})},
      {R"({"action":"complete","id":"t1","repeat":"sometimes","remindAt":"later"})",
       entry("t1", "complete", {}, {}, {})},
      {R"({"action":"delete","id":"t1","repeat":"weekly","remindAt":"2024-03-01T08:30"})",
       entry("t1", "delete", {}, {}, {})},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // One digit is enough for six cases. From ten on, r10 would sort before r2 and entries[i]
    // would no longer belong to case i.
    write_text(inbox / ("r" + std::to_string(i) + ".json"), cases[i].first);
  }
  const auto entries = take();
  ASSERT_EQ(entries.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first);
    InboxEntry expected = cases[i].second;
    expected.source = "r" + std::to_string(i) + ".json";
    EXPECT_EQ(entries[i], expected);
  }
}

TEST_F(InboxTest, AnEscapedLoneSurrogateCostsOneCharacterNotTheRequest) {
  // Written by a script that cut a text between the halves of a pair.
  write_text(inbox / "cut.json", R"({"title":"Call \ud83d","note":"\udc00 and \ud83d\ude00"})");
  const auto entries = take();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].title, "Call \uFFFD");
  // The half without its partner becomes U+FFFD. The pair d83d de00 is whole and gives 0x10000 +
  // 0x3D * 0x400 + 0x200 = 0x1F600.
  EXPECT_EQ(entries[0].note, "\uFFFD and \U0001F600");
  EXPECT_EQ(names_in(inbox), std::vector<std::string>{"processed"});
}

TEST_F(InboxTest, OnlyRequestFilesAreRead) {
  fs::create_directories(t.dir.path / "elsewhere");
  write_text(t.dir.path / "elsewhere" / "target.json", R"({"title":"via link"})");
  fs::create_symlink(t.dir.path / "elsewhere" / "target.json", inbox / "link.json");
  fs::create_symlink(t.dir.path / "nowhere.json", inbox / "dangling.json");
  fs::create_directory(inbox / "folder.json");
  write_text(inbox / "upper.JSON", R"({"title":"Upper"})");
  // The extension is matched in any letter case, so this file is read and refused, and its marked
  // name gets .json in small letters.
  write_text(inbox / "bad.Json", R"({"action":"Create"})");
  // None of these is a name followed by .json: the first has nothing before the ending, the last
  // has no dot. Their content is a valid request, so reading one by mistake would add an entry.
  const std::vector<std::string> left_alone = {".json", "notes.txt", "noext", "old.json.invalid",
                                               ".tickwell-ab12cd.tmp", "json"};
  for (const auto& name : left_alone) write_text(inbox / name, R"({"title":"never read"})");

  const auto entries = take();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].source, "link.json");
  EXPECT_EQ(entries[1].source, "upper.JSON");
  EXPECT_EQ(names_in(processed), (std::vector<std::string>{"1700000000-link.json",
                                                          "1700000000-upper.JSON"}));
  EXPECT_TRUE(fs::exists(inbox / "bad.json.invalid"));
  EXPECT_TRUE(fs::is_directory(inbox / "folder.json"));
  EXPECT_TRUE(fs::is_symlink(inbox / "dangling.json"));
  EXPECT_EQ(read_text(t.dir.path / "elsewhere" / "target.json"), R"({"title":"via link"})");
  for (const auto& name : left_alone) {
    EXPECT_EQ(read_text(inbox / name), R"({"title":"never read"})") << name;
  }
}

TEST_F(InboxTest, FilesThatAreNotUtf8StayAndAreReportedOnEveryCall) {
  write_text(inbox / "a-latin1.json", "{\"title\":\"caf\xE9\"}");
  write_text(inbox / "b-good.json", R"({"title":"fine"})");
  // The unreadable file keeps its name, so the second call reports it again with the same line,
  // while the good one is gone by then.
  for (int call = 0; call < 2; ++call) {
    ::testing::internal::CaptureStderr();
    const auto entries = take();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Tickwell inbox file skipped: " + (inbox / "a-latin1.json").string() +
                       " (the file is not valid UTF-8 text)\n");
    EXPECT_EQ(entries.size(), call == 0 ? 1u : 0u);
    EXPECT_EQ(read_text(inbox / "a-latin1.json"), "{\"title\":\"caf\xE9\"}");
  }
}

TEST_F(InboxTest, LargeAndBinaryFilesAreInvalidOrSkippedNeverFatal) {
  write_text(inbox / "a-huge.json", "{\"title\":\"" + std::string(8 << 20, 'x') + "\"}");
  // 200,000 bytes stay under the 1 MiB cap, so the size does not keep this text from the parser.
  // Its depth must lead to an ordinary refusal and not to an exhausted stack.
  write_text(inbox / "b-deep.json", std::string(100000, '[') + std::string(100000, ']'));
  write_text(inbox / "c-nul.json", std::string("{\"title\":\"a\0b\"}", 16));
  settle_all(inbox);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(take().empty());
  // Larger than a request can be: left where it is, never read whole.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Tickwell inbox file skipped: " + (inbox / "a-huge.json").string() +
                " (the file is larger than 1 MiB)\n");
  EXPECT_EQ(names_in(inbox), (std::vector<std::string>{"a-huge.json", "b-deep.json.invalid",
                                                      "c-nul.json.invalid"}));
}

TEST_F(InboxTest, FilesThatStayDontHoldBackTheOnesBehindThem) {
  // 50 files that can't be read as text sort before a valid request.
  for (int i = 0; i < 60; ++i) {
    write_text(inbox / ("a" + std::to_string(100 + i) + ".json"), "{\"title\":\"caf\xE9\"}");
  }
  write_text(inbox / "b-valid.json", R"({"title":"behind the junk"})");
  ::testing::internal::CaptureStderr();
  const auto entries = take();
  ::testing::internal::GetCapturedStderr();
  // One call takes at most 50 files. If the unreadable ones counted, they would fill every call
  // and this request would not be reached.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].source, "b-valid.json");
  EXPECT_EQ(names_in(inbox).size(), 61u);  // the 60 unreadable files and "processed"
}

TEST_F(InboxTest, OneCallReadsABoundedNumberOfBytes) {
  // Twelve requests just under the 1 MiB cap are 12 MB; one call stops after 8 MiB.
  const std::string note(1'000'000, 'n');
  for (int i = 0; i < 12; ++i) {
    write_text(inbox / ("r" + std::to_string(10 + i) + ".json"),
               R"({"title":"big","note":")" + note + R"("})");
  }
  // Each file holds 1,000,000 note bytes and a little more. Eight come to about 8.0 million, below
  // 8 MiB or 8,388,608; a ninth goes past it. The checks accept eight or more but not all twelve,
  // so they do not depend on whether the file that crosses the line is still taken.
  const auto first = take();
  EXPECT_GE(first.size(), 8u);
  ASSERT_LT(first.size(), 12u);
  // The first take has already saved its batch, so this answer holds new requests only and the two
  // sizes add up to 12.
  const auto second = take();
  ASSERT_EQ(first.size() + second.size(), 12u);
  EXPECT_EQ(second.back().source, "r21.json");
}

TEST_F(InboxTest, ARequestThatIsStillBeingWrittenStaysForTheNextCall) {
  write_text(inbox / "half.json", R"({"title":"not yet fin)");
  write_text(inbox / "wrong.json", R"({"action":"Create","title":"x"})");
  EXPECT_TRUE(take().empty());
  // Parsed but refused: invalid at once. Cut short and fresh: waits.
  EXPECT_EQ(names_in(inbox), (std::vector<std::string>{"half.json", "wrong.json.invalid"}));

  write_text(inbox / "half.json", R"({"title":"not yet finished"})");
  const auto entries = take();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].title, "not yet finished");

  // One that stays cut short is marked on a later call.
  write_text(inbox / "stuck.json", R"({"title":)");
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(fs::exists(inbox / "stuck.json"));
  // Nothing but the age of the file changes between the two calls, so the age alone decides
  // between waiting and marking.
  settle(inbox / "stuck.json");
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(fs::exists(inbox / "stuck.json.invalid"));
}

TEST_F(InboxTest, MarkingAndArchivingNeverReplaceAFile) {
  // Two invalid files whose marked names would be the same, and an earlier
  // marked file of that name.
  write_text(inbox / "a.json", R"({"action":"nope","n":1})");
  // Both names are marked as a.json.invalid, since the extension is written in small letters. J is
  // 0x4A and j is 0x6A, so a.JSON comes first and gets the plain name; a.json has to take a-1.
  write_text(inbox / "a.JSON", R"({"action":"nope","n":2})");
  write_text(inbox / "pre.json.invalid", "earlier");
  write_text(inbox / "pre.json", R"({"action":"nope","n":3})");
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(names_in(inbox), (std::vector<std::string>{"a-1.json.invalid", "a.json.invalid",
                                                      "pre-1.json.invalid", "pre.json.invalid"}));
  EXPECT_EQ(read_text(inbox / "a-1.json.invalid"), R"({"action":"nope","n":1})");  // "a.JSON" sorts first
  EXPECT_EQ(read_text(inbox / "a.json.invalid"), R"({"action":"nope","n":2})");
  EXPECT_EQ(read_text(inbox / "pre.json.invalid"), "earlier");

  // The same name delivered twice within one second keeps both.
  write_text(inbox / "same.json", R"({"title":"first"})");
  ASSERT_EQ(take().size(), 1u);
  write_text(inbox / "same.json", R"({"title":"second"})");
  // The clock has not moved, so both archive names begin with 1700000000; the second gets -1
  // before its extension.
  ASSERT_EQ(take().size(), 1u);
  EXPECT_EQ(read_text(processed / "1700000000-same.json"), R"({"title":"first"})");
  EXPECT_EQ(read_text(processed / "1700000000-same-1.json"), R"({"title":"second"})");
}

TEST_F(InboxTest, ALongNameIsShortenedNotLost) {
  const std::string stem(245, 'L');  // "stem.json" is 250 bytes: the system's limit is 255
  write_text(inbox / (stem + ".json"), R"({"title":"long"})");
  write_text(inbox / (stem + ".JSON"), R"({"action":"nope"})");
  const auto entries = take();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].source, stem + ".json");  // the source is the full name

  const auto archived = names_in(processed);
  ASSERT_EQ(archived.size(), 1u);
  // The prefix of 11 bytes and the extension of 5 take 16, which leaves room for 239 of the 245
  // letters.
  EXPECT_EQ(archived[0], "1700000000-" + stem.substr(0, 255 - 16) + ".json");
  EXPECT_EQ(read_text(processed / archived[0]), R"({"title":"long"})");
  EXPECT_TRUE(fs::exists(inbox / (stem.substr(0, 255 - 13) + ".json.invalid")));

  // Names are cut between characters, never inside one.
  const std::string accented = "xx" + [] {
    std::string s;
    // The stem is 2 + 244 = 246 bytes, and 239 fit between the prefix and the extension. 2 + 2 *
    // 118 is 238, so byte 239 is the first half of a character: a cut by bytes alone would split
    // it.
    for (int i = 0; i < 122; ++i) s += "\xC3\xA9";  // 'é', two bytes each
    return s;
  }();
  write_text(inbox / (accented + ".json"), R"({"title":"accents"})");
  ASSERT_EQ(take().size(), 1u);
  for (const auto& name : names_in(processed)) {
    EXPECT_LE(name.size(), 255u);
    // The byte before .json is the sixth from the end. The form 110xxxxx there is the first byte
    // of a two-byte character whose second byte was lost; for the letter used here that is 0xC3,
    // and 0xC3 & 0xE0 is 0xC0.
    EXPECT_NE(static_cast<unsigned char>(name[name.size() - 6]) & 0xE0, 0xC0u) << "a cut character";
  }
  EXPECT_EQ(names_in(processed).size(), 2u);
}

TEST_F(InboxTest, AtMostFiftyFilesPerCallInNameOrder) {
  for (int i = 0; i < 60; ++i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    // Every seventh request is invalid: it counts towards the limit too.
    write_text(inbox / ("r" + number + ".json"),
               i % 7 == 0 ? R"({"action":"nope"})" : R"({"title":"t)" + number + R"("})");
  }
  const auto first = take();
  EXPECT_EQ(first.size(), 50u - 8u);  // r00, r07, ..., r49 are invalid
  EXPECT_EQ(first.front().source, "r01.json");
  // The 50th file is r49, but it is refused, so r48 is the last entry.
  EXPECT_EQ(first.back().source, "r48.json");
  EXPECT_TRUE(fs::exists(inbox / "r50.json"));

  const auto second = take();
  EXPECT_EQ(second.size(), 10u - 1u);  // r56 is invalid
  EXPECT_EQ(second.front().source, "r50.json");
  EXPECT_EQ(second.back().source, "r59.json");
  EXPECT_EQ(names_in(processed).size(), 51u);
}

TEST_F(InboxTest, AnAcceptedFileThatCantBeMovedIsDeleted) {
  // A plain file of this name keeps the folder from being created, so the accepted request can't
  // be archived.
  write_text(inbox / "processed", "a file where the folder should be");
  write_text(inbox / "req.json", R"({"title":"once"})");
  ASSERT_EQ(take().size(), 1u);
  // Its request has been handed over, so dropping the file loses nothing, while leaving it would
  // put it in front of the next call again.
  EXPECT_FALSE(fs::exists(inbox / "req.json"));
  EXPECT_TRUE(take().empty());
}

TEST_F(InboxTest, AFileNameThatIsNotTextIsRepairedInTheSource) {
  // E9 is a letter in Latin-1 but not valid UTF-8 by itself. The source, which is handed on as
  // text, gets U+FFFD in its place; the archived file keeps the raw byte in its name.
  write_text(inbox / "caf\xE9.json", R"({"title":"x"})");
  const auto entries = take();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].source, "caf\xEF\xBF\xBD.json");
  EXPECT_TRUE(fs::exists(processed / "1700000000-caf\xE9.json"));
}

// A taken request stays on record, and in every answer, until a save names it.
TEST_F(InboxTest, TakenRequestsStayOnRecordUntilASaveHoldsThem) {
  write_text(inbox / "a.json", R"({"title":"first"})");
  write_text(inbox / "b.json", R"({"title":"second"})");
  const InboxTake first = take_raw();
  EXPECT_EQ(titles_of(first), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(names_in(processed), (std::vector<std::string>{"1700000000-a.json", "1700000000-b.json"}));
  EXPECT_EQ(keys_on_record(), keys_of(first));
  // A key is the clock in milliseconds, 1700000000 * 1000, then a dash and 16 hex digits. Both
  // requests here share the time, so only the digits can tell them apart.
  const std::regex key_form(R"(1700000000000-[0-9a-f]{16})");
  for (const auto& key : keys_of(first)) EXPECT_TRUE(std::regex_match(key, key_form)) << key;
  EXPECT_NE(first.requests[0].key, first.requests[1].key);

  // No save in between (the app died): the same requests come first, with
  // the same keys, then the newly taken one.
  t.advance(5);
  write_text(inbox / "c.json", R"({"title":"third"})");
  const InboxTake second = take_raw();
  EXPECT_EQ(titles_of(second), (std::vector<std::string>{"first", "second", "third"}));
  const std::vector<std::string> second_keys = keys_of(second);
  EXPECT_EQ(std::vector(second_keys.begin(), second_keys.begin() + 2), keys_of(first));
  EXPECT_TRUE(second.requests[2].key.starts_with("1700000005000-")) << second.requests[2].key;
  EXPECT_EQ(second.requests[0].entry.source, "a.json");

  // A save that fails keeps them all; one that names two clears those two.
  AppData broken = test::small_workspace();
  // A task that points at a project that isn't there makes the save fail.
  broken.tasks[0].project_id = "nowhere";
  const std::vector<std::string>& keys = second_keys;
  EXPECT_FALSE(save_data(t.context, broken, keys));
  EXPECT_EQ(keys_on_record(), keys);
  // keys[1] is left out, so its record must survive, and the unknown key is ignored rather than
  // failing the save.
  ASSERT_TRUE(save_data(t.context, test::small_workspace(), std::vector{keys[0], keys[2], std::string("unknown")}));
  EXPECT_EQ(keys_on_record(), std::vector<std::string>{keys[1]});
  EXPECT_EQ(titles_of(take_raw()), std::vector<std::string>{"second"});
  ASSERT_TRUE(save_data(t.context, test::small_workspace()));  // names nothing: clears nothing
  EXPECT_EQ(keys_on_record(), std::vector<std::string>{keys[1]});
}

// The state a kill leaves between recording a request and moving its file:
// the record committed, the file still waiting under its name.
TEST_F(InboxTest, AFileWhoseRequestIsOnRecordLeavesWithoutASecondRecord) {
  write_text(inbox / "z-late.json", R"({"title":"interrupted"})");
  const InboxTake first = take_raw();
  ASSERT_EQ(first.requests.size(), 1u);
  // Renaming keeps the file and its change time, which a fresh write of the same text would not:
  // the write further down counts as a new request.
  fs::rename(processed / "1700000000-z-late.json", inbox / "z-late.json");  // same file, as it was
  // A newer request sorts before it; it must not push the old file out of turn.
  write_text(inbox / "a-new.json", R"({"title":"new"})");

  t.advance(1);
  const InboxTake second = take_raw();
  // The recorded request comes before the new one, although a-new.json sorts ahead of z-late.json.
  EXPECT_EQ(titles_of(second), (std::vector<std::string>{"interrupted", "new"}));
  EXPECT_EQ(second.requests[0].key, first.requests[0].key);
  EXPECT_EQ(names_in(inbox), std::vector<std::string>{"processed"});
  EXPECT_EQ(names_in(processed), (std::vector<std::string>{"1700000001-a-new.json", "1700000001-z-late.json"}));

  // A later file of the same name is a new request.
  write_text(inbox / "z-late.json", R"({"title":"written again"})");
  t.advance(1);
  // The first two are still on record because no save has named them, and the rewritten file has
  // got a record of its own.
  EXPECT_EQ(titles_of(take_raw()), (std::vector<std::string>{"interrupted", "new", "written again"}));
}

TEST_F(InboxTest, AFileIsMovedOnlyOnceItsRequestIsOnRecord) {
  write_text(inbox / "a.json", R"({"title":"kept"})");
  {
    auto db = open_database(t.context);
    // The trigger makes each insert into inbox_taken fail, which stands in for a database that
    // can't take the record. The scope lets go of this connection before the take.
    ASSERT_TRUE(execute_sql(db.value().get(),
                            "CREATE TRIGGER no_records BEFORE INSERT ON inbox_taken "
                            "BEGIN SELECT RAISE(FAIL, 'the record is full'); END"));
  }
  auto failed = take_inbox_entries(t.context);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Could not record an inbox request: the record is full");
  // The listing has no processed folder either: without a record nothing has been moved. Had the
  // file gone first, the request would be lost, since neither the inbox nor the table would hold
  // it.
  EXPECT_EQ(names_in(inbox), std::vector<std::string>{"a.json"});

  {
    auto db = open_database(t.context);
    ASSERT_TRUE(execute_sql(db.value().get(), "DROP TRIGGER no_records"));
  }
  EXPECT_EQ(titles_of(take_raw()), std::vector<std::string>{"kept"});
}

// Files that wait for good because they can't be read are counted, so the
// page can show that something is stuck; invalid ones are renamed, not counted.
TEST_F(InboxTest, CountsTheFilesThatStayRefused) {
  write_text(inbox / "a-huge.json", "{\"title\":\"" + std::string((1 << 20) + 1, 'x') + "\"}");
  write_text(inbox / "b-latin1.json", "{\"title\":\"caf\xE9\"}");
  write_text(inbox / "c-invalid.json", R"({"action":"nope"})");
  write_text(inbox / "d-good.json", R"({"title":"fine"})");
  ::testing::internal::CaptureStderr();
  const InboxTake first = take_raw();
  const InboxTake second = take_raw();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(first.refused, 2u);
  EXPECT_EQ(titles_of(first), std::vector<std::string>{"fine"});
  EXPECT_EQ(second.refused, 2u);  // still there, still counted

  fs::remove(inbox / "a-huge.json");
  fs::remove(inbox / "b-latin1.json");
  // The count is made afresh in each call, so it drops to 0 once the files are gone, though the
  // earlier request is still on record.
  EXPECT_EQ(take_raw().refused, 0u);
}

// Uses no fixture, because InboxTest creates the inbox folder, and these cases are about the call
// having to get it by itself.
TEST(InboxFolder, FailsOnlyWhenTheFolderCantBeHad) {
  Context lost{.data_dir = std::unexpected(std::string("Could not find the application data directory: no HOME"))};
  EXPECT_EQ(take_inbox_entries(lost).error(),
            "Could not find the application data directory: no HOME");

  test::TestContext blocked;
  fs::create_directories(blocked.data_dir());
  write_text(blocked.data_dir() / "inbox", "a file where the folder should be");
  auto result = take_inbox_entries(blocked.context);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Could not create the inbox folder: ")) << result.error();

  test::TestContext fresh;
  // The test makes no folder here; the call has to leave an inbox folder behind, and finding
  // nothing in it is a success, not an error.
  auto empty = take_inbox_entries(fresh.context);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->requests.empty());
  EXPECT_TRUE(fs::is_directory(fresh.data_dir() / "inbox"));
}

}  // namespace
}  // namespace tickwell::storage
