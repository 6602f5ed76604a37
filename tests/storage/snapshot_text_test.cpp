// The snapshot's fast paths against the generic JSON value they stand in for:
// the text must be byte for byte the sorted dump, and the current test must
// be deep JSON equality of the lists.
#include <string>

#include <gtest/gtest.h>

#include "storage/records_json.hpp"
#include "storage/sample_workspace.hpp"
#include "storage/snapshot_compare.hpp"
#include "storage/snapshot_text.hpp"

namespace tickwell::storage {
namespace {

// What the generic sorted JSON value prints for the same document.
std::string generic_snapshot(const AppData& data, std::uint64_t saved_at, const std::string& device) {
  // The two extra keys are added after the conversion, yet still print in their sorted places
  // among the lists.
  SortedJson document(to_json(data));
  document["savedAt"] = saved_at;
  document["device"] = device;
  return document.dump(2);
}

TEST(RenderSnapshot, MatchesTheSortedJsonDumpByteForByte) {
  AppData tricky = test::small_workspace();
  // JSON allows several spellings for some of these characters, such as a plain or an escaped
  // slash, so the byte comparison pins down which one is written.
  tricky.tasks[0].title = "quote \" backslash \\ slash / tab \t nl \n cr \r bs \b ff \f";
  tricky.tasks[0].note = std::string("nul \0 unit \x1f del \x7f", 22);
  // Holds UTF-8 sequences of two, three and four bytes, then U+2028, a line separator that some
  // JSON writers escape.
  tricky.notes[0].body = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x80\xA8";
  tricky.projects[0].notes = "old free text";
  // Together the cases cover a task with both reminder and rule, one with a rule alone, and tasks
  // with neither.
  tricky.tasks[0].remind_at = "2024-02-01T09:00";
  tricky.tasks[0].repeat = "every 3 \"days\"";
  tricky.tasks[1].repeat = "monthly";

  const AppData cases[] = {AppData{}, test::small_workspace(), tricky};
  for (const AppData& data : cases) {
    // The quote in the device name checks that it is escaped like the text in the records.
    auto text = render_snapshot(data, 1'700'000'000, "d\"esk");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, generic_snapshot(data, 1'700'000'000, "d\"esk"));
  }
  // A zero time and an empty device still have to be written as keys, not left out.
  EXPECT_EQ(*render_snapshot(AppData{}, 0, ""), generic_snapshot(AppData{}, 0, ""));
}

TEST(RenderSnapshot, RefusesTextThatIsNotUtf8) {
  AppData data = test::small_workspace();
  // The byte FF can't occur in UTF-8. It sits in the second task, so checking the first record
  // alone wouldn't find it, and the whole render is refused.
  data.tasks[1].title = "bad \xFF";
  EXPECT_FALSE(render_snapshot(data, 1, "desk"));
}

TEST(CheckSnapshot, IsDeepEqualityOfTheThreeLists) {
  AppData data = test::small_workspace();
  // One task has a rule and no reminder, the other a reminder and no rule, so each field is
  // compared both as text and as null.
  data.tasks[0].repeat = "weekly";
  data.tasks[1].remind_at = "2024-01-03T18:00";
  const std::string own = *render_snapshot(data, 1'700'000'000, "desk");
  // The same lists compactly, keys in another order, with an escaped letter.
  const std::string compact =
      R"({"savedAt":5,"projects":[{"id":"p1","name":"Hom\u0065","description":"Chores","notes":"","color":"#aabbcc","createdAt":"2024-01-01T00:00:00.000Z"}],)"
      R"("tasks":[{"id":"t1","projectId":"p1","title":"Buy milk","note":"","dueDate":"2024-02-01","priority":"low","completed":false,"createdAt":"2024-01-02T00:00:00.000Z","completedAt":null,"remindAt":null,"repeat":"weekly"},)"
      R"({"id":"t2","projectId":"p1","title":"Fix door","note":"hinge","dueDate":"","priority":"high","completed":true,"createdAt":"2024-01-03T00:00:00.000Z","completedAt":"2024-01-04T00:00:00.000Z","remindAt":"2024-01-03T18:00","repeat":null}],)"
      R"("notes":[{"id":"n1","projectId":"p1","title":"Plan","body":"# Ideas","createdAt":"2024-01-05T00:00:00.000Z","updatedAt":"2024-01-06T00:00:00.000Z"}]})";
  // Changes the first match in a fresh copy of the compact text. If the text to replace isn't
  // there, find gives npos and replace throws, so a mistyped case can't pass unnoticed as an
  // unedited snapshot.
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string text = compact;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    bool current;
    // Judged apart from current: a differing list still reports 5, and matching lists with an
    // unusable savedAt are still current but report no time.
    std::optional<std::uint64_t> saved_at;
  };
  // 18446744073709551616 is 2^64, one more than an unsigned 64-bit value can hold. Equality
  // includes type, so completed as 0 doesn't match false. A repeated key inside a record costs
  // only current, while one at the top or inside an unknown value also loses the time, as broken
  // JSON does. In "a task missing", t2 moves to an unknown top-level list, leaving tasks one
  // short.
  const Case cases[] = {
      {"own snapshot", own, true, 1'700'000'000},
      {"other formatting", compact, true, 5},
      {"extra top-level keys", edit(R"("savedAt":5,)", R"("savedAt":5,"x":{"y":[1]},)"), true, 5},
      {"savedAt beyond 64 bits", edit(R"("savedAt":5)", R"("savedAt":18446744073709551616)"), true, std::nullopt},
      {"savedAt negative", edit(R"("savedAt":5)", R"("savedAt":-5)"), true, std::nullopt},
      {"a note differs", edit("# Ideas", "# Ideas!"), false, 5},
      {"no notes key", edit(R"(],"notes":[{"id":"n1","projectId":"p1","title":"Plan","body":"# Ideas","createdAt":"2024-01-05T00:00:00.000Z","updatedAt":"2024-01-06T00:00:00.000Z"}])", "]"), false, 5},
      {"a task differs in completed", edit(R"("completed":false)", R"("completed":0)"), false, 5},
      {"completedAt missing", edit(R"(,"completedAt":null)", ""), false, 5},
      {"repeat differs", edit(R"("repeat":"weekly")", R"("repeat":"daily")"), false, 5},
      {"repeat null for a rule", edit(R"("repeat":"weekly")", R"("repeat":null)"), false, 5},
      {"remindAt differs", edit(R"("remindAt":"2024-01-03T18:00")", R"("remindAt":"2024-01-03T18:01")"), false, 5},
      {"remindAt missing, as an earlier version writes", edit(R"(,"remindAt":null)", ""), false, 5},
      {"an extra key in a record", edit(R"("id":"p1",)", R"("id":"p1","x":1,)"), false, 5},
      {"a key twice in a record", edit(R"("id":"p1",)", R"("id":"p1","id":"p1",)"), false, 5},
      {"a key twice at the top", edit(R"("savedAt":5,)", R"("savedAt":5,"savedAt":5,)"), false, std::nullopt},
      {"a key twice further in", edit(R"("savedAt":5,)", R"("savedAt":5,"x":[{"a":1,"a":1}],)"), false, std::nullopt},
      {"a task missing", edit(R"(},{"id":"t2")", R"(}],"unused":[{"id":"t2")"), false, 5},
      {"truncated", own.substr(0, own.size() - 1), false, std::nullopt},
      {"not an object", "[1]", false, std::nullopt},
      {"empty", "", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SnapshotCheck check = check_snapshot(c.text, data);
    EXPECT_EQ(check.current, c.current);
    // Compares the optionals whole, so a missing time isn't mistaken for a time of zero.
    EXPECT_EQ(check.saved_at, c.saved_at);
  }
}

}  // namespace
}  // namespace tickwell::storage
