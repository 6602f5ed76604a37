/*
 * Checks the conversion between JSON text and the workspace, inbox and sync records, in both
 * directions. Reading takes two steps: parse_json_strict turns text into a JSON value or an error,
 * refusing duplicate keys and NUL bytes as well as malformed text, and a from_json function then
 * checks keys and types. Writing goes through to_json and dump_json, which hands back an error
 * instead of throwing. Many of the tests are tables of named cases run in a loop, so a new rule
 * usually needs just one more row. The tests share constant sample records and two small helpers
 * but no changing state, so their order doesn't matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "storage/records_json.hpp"

namespace tickwell::storage {
namespace {

// Runs both reading steps and passes on the error of whichever fails, so one table can mix
// malformed text with well-formed documents that break the record rules.
std::expected<AppData, std::string> read_workspace(std::string_view text) {
  auto json = parse_json_strict(text);
  if (!json) return std::unexpected(json.error());
  return app_data_from_json(*json);
}

// Has the optional notes key filled in; rows that need a project without it spell out their own.
constexpr std::string_view kProject =
    R"({"id":"p1","name":"Home","description":"","notes":"old","color":"#aabbcc","createdAt":"t0"})";
// Leaves out remindAt and repeat, so documents built from it also show that tasks lacking these
// keys are still read.
constexpr std::string_view kTask =
    R"({"id":"t1","projectId":"p1","title":"Buy milk","note":"","dueDate":"","priority":"low",)"
    R"("completed":false,"createdAt":"t1","completedAt":null})";
constexpr std::string_view kNote =
    R"({"id":"n1","projectId":"p1","title":"Plan","body":"# hi","createdAt":"t2","updatedAt":"t3"})";

// Joins the pieces without checking them, so a caller can pass a broken record, several records
// joined by commas, or nothing for an empty list. The tail follows the closed tasks list and must
// bring its own leading comma: `,"notes":[]` after two empty pieces gives
// `{"projects":[],"tasks":[],"notes":[]}`.
std::string workspace(std::string_view project, std::string_view task, std::string_view tail = "") {
  return R"({"projects":[)" + std::string(project) + R"(],"tasks":[)" + std::string(task) + "]" +
         std::string(tail) + "}";
}

struct ReadCase {
  const char* name;
  // Owned by the row, because many texts are temporaries returned by workspace().
  std::string text;
  // Empty when the document must read; otherwise a piece of the expected error.
  std::string error_part;
};

// Absent and null are different things here. A project without notes is read, but one whose notes
// is null is refused; completedAt, remindAt and repeat may be either absent or null.
TEST(RecordsJson, ReadsOrRejectsWorkspaceDocuments) {
  const std::string full = workspace(kProject, kTask, R"(,"notes":[)" + std::string(kNote) + "]");
  // The rows for a missing key leave out a single required key, so the expected error doesn't
  // depend on the order in which keys are checked. Paths count records from zero, so
  // `tasks[0].note` belongs to the first task.
  const ReadCase cases[] = {
      {"complete document", full, ""},
      {"no notes key", workspace(kProject, kTask), ""},
      {"extra keys at every level",
       R"({"savedAt":1,"device":"x","projects":[{"id":"p1","name":"n","description":"","color":"c",)"
       R"("createdAt":"t","extra":[1,2]}],"tasks":[],"notes":[]})",
       ""},
      {"no projects", R"({"tasks":[],"notes":[]})", "missing key 'projects'"},
      {"no tasks", R"({"projects":[],"notes":[]})", "missing key 'tasks'"},
      {"task without note",
       workspace(kProject, R"({"id":"t1","projectId":"p1","title":"x","dueDate":"","priority":"low",)"
                           R"("completed":false,"createdAt":"t"})"),
       "missing key 'tasks[0].note'"},
      {"task without dueDate",
       workspace(kProject, R"({"id":"t1","projectId":"p1","title":"x","note":"","priority":"low",)"
                           R"("completed":false,"createdAt":"t"})"),
       "missing key 'tasks[0].dueDate'"},
      {"completed as 1",
       workspace(kProject, R"({"id":"t1","projectId":"p1","title":"x","note":"","dueDate":"",)"
                           R"("priority":"low","completed":1,"createdAt":"t"})"),
       "'tasks[0].completed' must be true or false"},
      {"null for a required text",
       workspace(kProject, R"({"id":"t1","projectId":"p1","title":null,"note":"","dueDate":"",)"
                           R"("priority":"low","completed":true,"createdAt":"t"})"),
       "'tasks[0].title' must be a string"},
      {"number for a text",
       workspace(R"({"id":7,"name":"n","description":"","color":"c","createdAt":"t"})", ""),
       "'projects[0].id' must be a string"},
      {"null project notes",
       workspace(R"({"id":"p","name":"n","description":"","notes":null,"color":"c","createdAt":"t"})",
                 ""),
       "'projects[0].notes' must be a string"},
      {"completedAt as a number",
       workspace(kProject, R"({"id":"t1","projectId":"p1","title":"x","note":"","dueDate":"",)"
                           R"("priority":"low","completed":true,"createdAt":"t","completedAt":5})"),
       "'tasks[0].completedAt' must be a string or null"},
      {"remindAt and repeat as null",
       workspace(kProject, R"({"id":"t1","projectId":"p1","title":"x","note":"","dueDate":"","priority":"low",)"
                           R"("completed":false,"createdAt":"t","remindAt":null,"repeat":null})"),
       ""},
      {"remindAt as a number",
       workspace(kProject, R"({"id":"t1","projectId":"p1","title":"x","note":"","dueDate":"","priority":"low",)"
                           R"("completed":false,"createdAt":"t","remindAt":202401010900})"),
       "'tasks[0].remindAt' must be a string or null"},
      {"repeat as a boolean",
       workspace(kProject, R"({"id":"t1","projectId":"p1","title":"x","note":"","dueDate":"","priority":"low",)"
                           R"("completed":false,"createdAt":"t","repeat":true})"),
       "'tasks[0].repeat' must be a string or null"},
      {"repeat as an object",
       workspace(kProject, R"({"id":"t1","projectId":"p1","title":"x","note":"","dueDate":"","priority":"low",)"
                           R"("completed":false,"createdAt":"t","repeat":{"every":2}})"),
       "'tasks[0].repeat' must be a string or null"},
      {"list that is not an array", R"({"projects":{},"tasks":[]})", "'projects' must be an array"},
      {"record that is not an object", R"({"projects":[],"tasks":[],"notes":[3]})",
       "'notes[0]' must be an object"},
      {"top level not an object", "[]", "the workspace must be an object"},
      {"duplicate key at the top", R"({"projects":[],"tasks":[],"projects":[]})",
       "duplicate key 'projects'"},
      {"duplicate key in a nested record",
       workspace(kProject, R"({"id":"t1","projectId":"p1","title":"a","title":"b","note":"",)"
                           R"("dueDate":"","priority":"low","completed":false,"createdAt":"t"})"),
       "duplicate key 'title'"},
      {"same key in sibling objects is fine",
       workspace(std::string(kProject) + "," +
                     R"({"id":"p2","name":"n","description":"","color":"c","createdAt":"t"})",
                 ""),
       ""},
      {"trailing text", workspace(kProject, kTask) + " x", "parse error"},
      {"second document", workspace(kProject, kTask) + "{}", "parse error"},
      {"invalid UTF-8 in a text",
       workspace(R"({"id":"p","name":")" + std::string("\xC3\x28") +
                     R"(","description":"","color":"c","createdAt":"t"})",
                 ""),
       "UTF-8"},
      {"unpaired surrogate escape",
       workspace(R"({"id":"p","name":"\ud800","description":"","color":"c","createdAt":"t"})", ""),
       "surrogate"},
      {"empty input", "", "parse error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read_workspace(c.text);
    // Empty text can mark success because it would be found in every message and so could not
    // describe an expected error.
    if (c.error_part.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      // Calling error() on a result that holds a value is undefined, so the test has to stop here,
      // giving up the remaining rows.
      ASSERT_FALSE(result.has_value());
      EXPECT_NE(result.error().find(c.error_part), std::string::npos) << result.error();
    }
  }
}

// A refused workspace says which record stopped it: by kind, id and title
// where the reading can tell, and by path where the text itself is at fault.
TEST(RecordsJson, ErrorsNameTheRecordThatStoppedTheReading) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // the whole text, or its end when `ends` is set
    // Set on the lone surrogate rows, where the message opens with the JSON library's own wording
    // and just the place added at the end is checked.
    bool ends = false;
  };
  // A raw literal, so the parser receives the six characters of the escape. The fault sits in the
  // title itself, which is why the expected error names this task by its id alone.
  const std::string second_task =
      R"({"id":"t2","projectId":"p1","title":"Call \ud800","note":"","dueDate":"","priority":"low",)"
      R"("completed":false,"createdAt":"t"})";
  // The position in the NUL row is a zero-based byte offset into the whole text: 13 bytes of
  // `{"projects":[`, 91 of kProject, 11 of `],"tasks":[` and 21 of the task up to and including
  // the `a` make 136. Changing the length of kProject therefore changes this number.
  const Case cases[] = {
      {"a wrong type in a task",
       workspace(kProject, R"({"id":"t1","projectId":"p1","title":null,"note":"","dueDate":"",)"
                           R"("priority":"low","completed":false,"createdAt":"t"})"),
       "'tasks[0].title' must be a string (in task 't1')"},
      {"a wrong type in a project, named by its name",
       workspace(R"({"id":"p1","name":"Home","description":"","color":7,"createdAt":"t"})", ""),
       "'projects[0].color' must be a string (in project 'p1' \"Home\")"},
      {"a missing key in a note",
       workspace(kProject, "", R"(,"notes":[{"id":"n1","projectId":"p1","title":"Plan","body":"","createdAt":"c"}])"),
       "missing key 'notes[0].updatedAt' (in note 'n1' \"Plan\")"},
      {"an id that is not a text leaves the title",
       workspace(kProject, R"({"id":3,"projectId":"p1","title":"Buy milk"})"),
       "'tasks[0].id' must be a string (in task \"Buy milk\")"},
      {"a long title is cut",
       workspace(kProject, R"({"id":"t1","title":"A title that goes on and on, much longer than forty characters"})"),
       "missing key 'tasks[0].projectId' (in task 't1' \"A title that goes on and on, much longer…\")"},
      {"a lone surrogate in the second task", workspace(kProject, std::string(kTask) + "," + second_task),
       "(in task 't2', at 'tasks[1].title')", true},
      {"a lone surrogate in a note of a request",
       R"({"cmd":"save_data","args":{"data":{"projects":[],"tasks":[],"notes":[{"id":"n1","projectId":"p",)"
       R"("title":"","body":"cut \udc00 here","createdAt":"c","updatedAt":"u"}]}}})",
       "(in note 'n1', at 'args.data.notes[0].body')", true},
      {"a key twice in a project",
       workspace(R"({"id":"p1","name":"Home","name":"Work","description":"","color":"c","createdAt":"t"})", ""),
       "duplicate key 'name' (in project 'p1' \"Home\", at 'projects[0].name')"},
      {"a NUL byte inside a task",
       workspace(kProject, std::string(R"({"id":"t1","title":"a)") + '\0' + R"("})"),
       "a NUL byte at position 136 (in task 't1', at 'tasks[0].title')"},
      {"a fault outside every record", R"({"projects":[],"tasks":[],"device":"\ud800"})", "(at 'device')", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows with a lone surrogate, a repeated key or a NUL byte already fail while parsing, before
    // there are records to ask. Their paths therefore start at the top of the text given, as in
    // `args.data.notes[0].body`, and the repeated name is reported with the value given first,
    // "Home".
    auto result = read_workspace(c.text);
    ASSERT_FALSE(result.has_value());
    if (c.ends) {
      EXPECT_TRUE(result.error().ends_with(c.error)) << result.error();
    } else {
      // The whole text also pins down how a long title is cut: the first 40 characters, ending
      // with "longer", and then an ellipsis.
      EXPECT_EQ(result.error(), c.error);
    }
  }

  // Faults past the end of the value have no place to name.
  auto trailing = read_workspace(workspace(kProject, kTask) + " x");
  ASSERT_FALSE(trailing.has_value());
  // Looks for the opening bracket along with the word, so that an ordinary "in" or "at" in the
  // parser's message doesn't count as a place.
  EXPECT_EQ(trailing.error().find(" (in "), std::string::npos) << trailing.error();
  EXPECT_EQ(trailing.error().find(" (at "), std::string::npos) << trailing.error();
}

// The repair works on the JSON text before it is parsed, and everything but the lone escapes must
// come out as it went in.
TEST(RecordsJson, LoneSurrogateEscapesBecomeTheReplacementCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("plain")", R"("plain")"},
      {R"("\ud800")", R"("\ufffd")"},
      {R"("\uDBFFx")", R"("\ufffdx")"},
      {R"("\udc00")", R"("\ufffd")"},
      {R"("\ud83d\ude00")", R"("\ud83d\ude00")"},
      {R"("\ude00\ud83d")", R"("\ufffd\ufffd")"},
      {R"("\ud800\ud83d\ude00")", R"("\ufffd\ud83d\ude00")"},
      {R"("\ud800\u0041")", R"("\ufffd\u0041")"},
      {R"("\\ud800")", R"("\\ud800")"},
      {R"("\\\ud800")", R"("\\\ufffd")"},
      {R"("\ud8")", R"("\ud8")"},
      {R"({"a":"\ud800","b":["\udfff"]})", R"({"a":"\ufffd","b":["\ufffd"]})"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const std::string repaired = with_lone_surrogates_replaced(text);
    // An escape and its replacement are both six characters long, so the repair doesn't shift
    // positions in the text.
    EXPECT_EQ(repaired, expected);
    if (text != R"("\ud8")") EXPECT_TRUE(parse_json_strict(repaired).has_value());
  }
}

TEST(RecordsJson, DefaultsComeBackWithTheirKeysPresent) {
  // Leaves out the project's notes, the task's completedAt, remindAt and repeat, and the whole
  // notes list, which are the keys a document may lack.
  auto data = read_workspace(
      workspace(R"({"id":"p","name":"n","description":"d","color":"c","createdAt":"t"})",
                R"({"id":"t","projectId":"p","title":"x","note":"","dueDate":"","priority":"low",)"
                R"("completed":false,"createdAt":"t"})"));
  ASSERT_TRUE(data.has_value()) << data.error();
  // A text that is absent becomes empty, whereas the optional task fields below become nullopt;
  // the writer then turns these into "" and null.
  EXPECT_EQ(data->projects.at(0).notes, "");
  EXPECT_TRUE(data->notes.empty());
  EXPECT_EQ(data->tasks.at(0).completed_at, std::nullopt);
  EXPECT_EQ(data->tasks.at(0).remind_at, std::nullopt);
  EXPECT_EQ(data->tasks.at(0).repeat, std::nullopt);

  auto text = dump_json(to_json(*data));
  ASSERT_TRUE(text.has_value());
  // Comparing the complete text fixes the order of the keys as well as the defaults. Without an
  // indent the output has no spaces or line breaks.
  EXPECT_EQ(*text,
            R"({"projects":[{"id":"p","name":"n","description":"d","notes":"","color":"c","createdAt":"t"}],)"
            R"("tasks":[{"id":"t","projectId":"p","title":"x","note":"","dueDate":"","priority":"low",)"
            R"("completed":false,"createdAt":"t","completedAt":null,"remindAt":null,"repeat":null}],"notes":[]})");
}

TEST(RecordsJson, RoundTripKeepsValuesAndOrder) {
  AppData data;
  // p2 stands before p1, and t2 before t1 below, so sorting by id anywhere on the way out or back
  // would make the final comparison fail.
  data.projects = {{"p2", "Work", "d", "", "#112233", "c1"}, {"p1", "Home", "", "x", "#000000", "c0"}};
  // Values are given by position, in the order the keys are written, so a field inserted into the
  // middle of the struct would shift them. Rows that stop early leave remindAt and repeat at their
  // defaults.
  data.tasks = {
      {"t2", "p1", "Second \"quoted\"", "line\nbreak", "2024-01-02", "high", true, "c2", "done"},
      {"t1", "p2", "First ✓", "", "", "medium", false, "c1", std::nullopt},
      {"t3", "p2", "Standup", "", "2024-01-08", "low", false, "c3", std::nullopt, "2024-01-08T09:15", "weekdays"},
      // The core keeps whatever rule text it is given.
      {"t4", "p1", "Odd", "", "", "low", true, "c4", "d4", std::nullopt, "every fortnight-ish"},
  };
  // The length is needed because a string built from the literal alone would end at the NUL: 3
  // characters, the NUL and 6 more make 10.
  data.notes = {{"n1", "p2", "T", std::string("nul\0inside", 10), "c", "u"}};

  auto text = dump_json(to_json(data), 2);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->starts_with("{\n  \"projects\": [\n    {\n      \"id\": \"p2\""));
  // Two tasks have a null completedAt, but only t3 has this reminder, so the match can't come from
  // the other one.
  EXPECT_NE(text->find("\"completedAt\": null,\n      \"remindAt\": \"2024-01-08T09:15\",\n      \"repeat\": \"weekdays\"\n"),
            std::string::npos);
  // A caller that wants a final line break has to add it.
  EXPECT_FALSE(text->ends_with("\n"));
  auto back = read_workspace(*text);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, data);
}

TEST(RecordsJson, InboxEntryRules) {
  struct Case {
    const char* name;
    const char* text;
    // None covers a refusal at either step, whether the text fails to parse or the parsed value
    // breaks the entry's rules.
    std::optional<InboxEntry> expected;  // none: invalid
  };
  // The keys fall into two groups. id, action and source become empty when absent but may not be
  // null; the others become nullopt when absent or null. Unknown keys, such as `other`, are
  // ignored.
  const Case cases[] = {
      {"empty object", "{}", InboxEntry{}},
      {"all keys",
       R"({"id":"r1","action":"create","project":"Home","title":"T","note":"N","dueDate":"2024-05-01",)"
       R"("priority":"high","repeat":"weekly","remindAt":"2024-05-01T09:00","source":"cli","other":1})",
       InboxEntry{"r1", "create", "Home", "T", "N", "2024-05-01", "high", "weekly", "2024-05-01T09:00", "cli"}},
      {"explicit nulls for optional keys",
       R"({"action":"complete","project":null,"title":null,"note":null,"dueDate":null,"priority":null,)"
       R"("repeat":null,"remindAt":null})",
       InboxEntry{"", "complete", {}, {}, {}, {}, {}, {}, {}, ""}},
      {"number repeat", R"({"repeat":2})", std::nullopt},
      {"bool remindAt", R"({"remindAt":false})", std::nullopt},
      {"null id", R"({"id":null})", std::nullopt},
      {"null action", R"({"action":null})", std::nullopt},
      {"null source", R"({"source":null})", std::nullopt},
      {"number title", R"({"title":3})", std::nullopt},
      {"bool id", R"({"id":true})", std::nullopt},
      {"duplicate key", R"({"id":"a","id":"b"})", std::nullopt},
      {"not an object", R"("create")", std::nullopt},
      {"text after the object", R"({} x)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto json = parse_json_strict(c.text);
    // The conversion runs only on a parsed value. Otherwise the parser's error is used, so a
    // duplicate key or trailing text counts as an invalid entry like a wrong type does.
    std::expected<InboxEntry, std::string> entry =
        json ? inbox_entry_from_json(*json) : std::unexpected(json.error());
    if (c.expected) {
      ASSERT_TRUE(entry.has_value()) << entry.error();
      EXPECT_EQ(*entry, *c.expected);
    } else {
      EXPECT_FALSE(entry.has_value());
    }
  }
}

TEST(RecordsJson, ANulByteIsNeverTakenForTheEndOfTheText) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the full length. As a plain C string the second text would end after `{}`
  // and be read as a valid empty object; as a view it has three characters, the last of them the
  // NUL.
  for (const std::string_view text :
       {"{\"title\":\"x\"}\0garbage"sv, "{}\0"sv, "{\"title\":\"a\0b\"}"sv, "\0"sv}) {
    auto parsed = parse_json_strict(text);
    // Prints the size, since the text itself contains a NUL.
    ASSERT_FALSE(parsed.has_value()) << text.size();
    EXPECT_TRUE(parsed.error().starts_with("a NUL byte at position ")) << parsed.error();
  }
  EXPECT_TRUE(parse_json_strict(R"({"title":"a\u0000b"})"));  // escaped, it is text
}

TEST(RecordsJson, WritersUseDeclaredOrderAndNullForNone) {
  // Fields are given by position and some are left without a value, to show that the writer puts
  // null for them and doesn't drop their keys.
  InboxEntry entry{"r", "create", std::nullopt, "T", std::nullopt, std::nullopt, "low", std::nullopt, std::nullopt,
                   "a.json"};
  EXPECT_EQ(dump_json(to_json(entry)).value(),
            R"({"id":"r","action":"create","project":null,"title":"T","note":null,"dueDate":null,)"
            R"("priority":"low","repeat":null,"remindAt":null,"source":"a.json"})");
  entry.repeat = "monthly";
  // An empty text is a value and must be written as "", not as the null that stands for none.
  entry.remind_at = "";
  EXPECT_EQ(dump_json(to_json(entry)).value(),
            R"({"id":"r","action":"create","project":null,"title":"T","note":null,"dueDate":null,)"
            R"("priority":"low","repeat":"monthly","remindAt":"","source":"a.json"})");

  // lastSeen is a plain number and starts as 0, while the other fields have no value and are
  // written as null.
  EXPECT_EQ(dump_json(to_json(SyncState{})).value(),
            R"({"folder":null,"lastSeen":0,"remoteSavedAt":null,"remoteDevice":null})");
  // This is 2^64 - 1, the largest unsigned 64-bit number. Passing through a signed type or a
  // double on the way out would change its digits.
  SyncState state{"/sync", 18446744073709551615ULL, 42, "laptop"};
  EXPECT_EQ(dump_json(to_json(state)).value(),
            R"({"folder":"/sync","lastSeen":18446744073709551615,"remoteSavedAt":42,"remoteDevice":"laptop"})");
}

// The strict reading gives the same value as the library's own parse of the
// same text, and refuses what that parse refuses, with the same message.
TEST(RecordsJson, StrictReadingKeepsTheLibrarysValuesAndRefusals) {
  // More than 3000 levels deep, so whatever the strict reading records about open arrays and
  // objects has to grow with the text.
  const std::string deep = std::string(3000, '[') + R"({"a":[{"b":{}}]})" + std::string(3000, ']');
  const std::string values[] = {
      "null", "true", "false", "0", "-7", "18446744073709551615", "-9223372036854775808", "1.5e300",
      "-0.0", "2.50", R"("")", R"("esc \" \\ \/ \b \f \n \r \t \u00e9 \ud83d\ude00 ✓")", "[]", "{}",
      R"([[],{},[{}],{"a":[]}])", R"({"b":1,"a":{"d":[1,{"e":null}],"c":true}})",
      R"( {"x" : [ 1 , 2 ] } )", R"([{"id":"t1","title":"a"},{"id":"t2","title":"b"}])", deep,
  };
  for (const auto& text : values) {
    // Cut short because the deep text is over 6000 characters long.
    SCOPED_TRACE(text.substr(0, 80));
    auto strict = parse_json_strict(text);
    ASSERT_TRUE(strict.has_value()) << strict.error();
    const SortedJson expected = SortedJson::parse(text);
    EXPECT_EQ(*strict, expected);
    // Equal values may still print differently: -0.0 equals 0.0 as a number, and only the text can
    // show the sign.
    EXPECT_EQ(strict->dump(), expected.dump());
  }

  // A text belongs here only if the library refuses it too; a rule of the strict reading alone
  // would end in the ADD_FAILURE below.
  const std::string refused[] = {
      "", "[1,]", R"({"a":1,})", R"({"a" 1})", "[1 2]", "{} {}", "[] x", "tru", "01", "1.", R"("open)",
      "[[[", R"({"a":{"b":[)", "\"\xC3\x28\"", R"("\ud800")", R"("\udc00\ud800")", "\"tab\there\"",
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    auto strict = parse_json_strict(text);
    ASSERT_FALSE(strict.has_value());
    std::string library_message;
    try {
      const SortedJson taken = SortedJson::parse(text);
      ADD_FAILURE() << "the library took it: " << taken.dump();
    } catch (const SortedJson::parse_error& e) {
      library_message = e.what();
      // Removes the tag in front of the exception's text, up to and including the first "] ",
      // because the strict error starts directly with the message.
      library_message.erase(0, library_message.find("] ") + 2);
    }
    // Compares the beginning only, since the strict error may go on to name the record and path
    // where reading stopped.
    EXPECT_TRUE(strict.error().starts_with(library_message)) << strict.error() << "\n" << library_message;
  }
}

// A key given twice in any one object is refused, however deep the object
// sits; the same key in different objects is not a duplicate.
TEST(RecordsJson, StrictReadingRefusesAKeyTwiceInAnyObject) {
  struct Case {
    const char* name;
    const char* text;
    // Null and not an empty text marks success, because the empty key is a real duplicate in one
    // of the rows.
    const char* duplicate;  // null: the text reads
  };
  const Case cases[] = {
      {"top level", R"({"a":1,"b":2,"a":3})", "a"},
      {"twice with equal values", R"({"a":1,"a":1})", "a"},
      {"apart by a nested object", R"({"a":{"a":1,"b":2},"b":3,"a":4})", "a"},
      {"in an object in an array", R"([1,{"k":1,"k":2}])", "k"},
      {"in the last of many records", R"({"tasks":[{"id":"1"},{"id":"2"},{"id":"3","id":"4"}]})", "id"},
      {"deep inside arrays and objects", R"({"a":[[{"b":[{"c":{"d":1,"e":2,"d":3}}]}]]})", "d"},
      {"after the nested object closed", R"({"x":{"y":1},"z":[],"x":0})", "x"},
      {"the first duplicate is named", R"({"a":1,"b":1,"b":2,"a":2})", "b"},
      {"empty key", R"({"":1,"":2})", ""},
      {"keys equal once unescaped", R"({"\u0061":1,"a":2})", "a"},
      {"same key in sibling objects", R"([{"id":1},{"id":2}])", nullptr},
      {"same key in parent and child", R"({"id":{"id":{"id":1}}})", nullptr},
      {"same key in a closed and a new object", R"({"a":{"k":1},"b":{"k":2}})", nullptr},
      {"keys differing in case", R"({"a":1,"A":2})", nullptr},
      {"keys that are prefixes", R"({"ab":1,"a":2,"abc":3})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_json_strict(c.text);
    if (!c.duplicate) {
      ASSERT_TRUE(parsed.has_value()) << parsed.error();
      EXPECT_EQ(*parsed, SortedJson::parse(c.text));
      continue;
    }
    ASSERT_FALSE(parsed.has_value());
    // The closing quote is part of the comparison, so a longer key that merely begins the same way
    // would not pass. The place of the duplicate may follow it.
    EXPECT_TRUE(parsed.error().starts_with("duplicate key '" + std::string(c.duplicate) + "'")) << parsed.error();
  }

  // A text that is malformed as well reports the malformed part, wherever the duplicate sits.
  auto both = parse_json_strict(R"({"a":1,"a":2,"b":})");
  ASSERT_FALSE(both.has_value());
  EXPECT_TRUE(both.error().starts_with("parse error")) << both.error();
}

TEST(RecordsJson, DumpReportsInvalidUtf8InsteadOfThrowing) {
  // The byte FF never occurs in valid UTF-8. A record can hold it, since a std::string takes any
  // bytes, so the fault first shows when the text is written.
  Project project{"p", std::string("bad \xFF byte"), "", "", "c", "t"};
  auto text = dump_json(to_json(project));
  ASSERT_FALSE(text.has_value());
  EXPECT_NE(text.error().find("UTF-8"), std::string::npos) << text.error();

  // The same rule for a JSON value built directly instead of from a record; C0 is never valid in
  // UTF-8 either.
  SortedJson sorted = {{"b", 1}, {"a", std::string("\xC0")}};
  EXPECT_FALSE(dump_json(sorted).has_value());
  // Here the keys come out sorted, a before b although b was given first, unlike the records,
  // which keep their declared order.
  EXPECT_EQ(dump_json(SortedJson{{"b", 1}, {"a", 2}}).value(), R"({"a":2,"b":1})");
}

}  // namespace
}  // namespace tickwell::storage
