// The whole-workspace save read straight from the request text: it must take
// only what the full read takes, read it to the same records, and leave every
// other text to the full read, whose answer the page then gets.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "lib/app.hpp"
#include "lib/bridge.hpp"
#include "lib/commands.hpp"
#include "lib/save_request.hpp"
#include "storage/records_json.hpp"
#include "storage/workspace.hpp"
#include "storage/temp_dir.hpp"

namespace tickwell {
namespace {

using namespace std::string_literals;

// What the full read makes of a save request: the workspace and the list, or
// none when it refuses the request.
std::optional<SaveRequest> full_read(std::string_view text) {
  auto request = parse_bridge_request(text);
  // Missing or null arguments end here, since `args` must be an object before it can be searched.
  if (!request || request->command != "save_data" || !request->args.is_object()) return std::nullopt;
  const auto data = request->args.find("data");
  if (data == request->args.end()) return std::nullopt;
  auto workspace = storage::app_data_from_json(*data);
  if (!workspace) return std::nullopt;
  SaveRequest read{std::move(*workspace), {}};
  // An absent list and a null one both read as empty; any other value that isn't an array refuses
  // the request.
  if (const auto list = request->args.find("inboxRequests"); list != request->args.end() && !list->is_null()) {
    if (!list->is_array()) return std::nullopt;
    for (const auto& item : *list) {
      // One item that isn't a string refuses the whole request rather than being skipped.
      if (!item.is_string()) return std::nullopt;
      read.handled_requests.push_back(item.get<std::string>());
    }
  }
  return read;
}

// `more_args` lands inside the arguments, right after the data, so it has to begin with a comma,
// as in `,"inboxRequests":null`.
std::string save_request(std::string_view data, std::string_view more_args = "") {
  return R"({"cmd":"save_data","args":{"data":)" + std::string(data) + std::string(more_args) + "}}";
}

// The tasks and the note below name this project's id, p1. Changing it in one place would break
// the foreign key when the workspace is stored.
constexpr std::string_view kProject =
    R"({"id":"p1","name":"Home","description":"","notes":"","color":"#aabbcc","createdAt":"2024-01-01T00:00:00.000Z"})";
// Spells out the optional members as null; the cases below also try them with values and left out.
constexpr std::string_view kTask =
    R"({"id":"t1","projectId":"p1","title":"Buy milk","note":"","dueDate":"","priority":"low","completed":false,)"
    R"("createdAt":"2024-01-02T00:00:00.000Z","completedAt":null,"remindAt":null,"repeat":null})";
constexpr std::string_view kNote =
    R"({"id":"n1","projectId":"p1","title":"Plan","body":"# Ideas","createdAt":"2024-01-05T00:00:00.000Z",)"
    R"("updatedAt":"2024-01-06T00:00:00.000Z"})";

// `tail` follows the task list inside the workspace object, so it starts with a comma or is empty;
// by default it adds the notes list. The default's temporary string lives until the calling
// expression ends, and the result is a copy, so no view dangles.
std::string workspace(std::string_view task, std::string_view tail = R"(,"notes":[)"s + std::string(kNote) + "]") {
  return R"({"projects":[)" + std::string(kProject) + R"(],"tasks":[)" + std::string(task) + "]" + std::string(tail) + "}";
}

TEST(SaveRequestRead, ReadsWhatTheFullReadTakesToTheSameRecords) {
  const std::string task_with = R"({"id":"t2","projectId":"p1","title":"Fix \"door\"\n\\ caf\u00e9 √","note":"x",)"
                                R"("dueDate":"2024-02-01","priority":"high","completed":true,"createdAt":"c",)"
                                R"("completedAt":"2024-01-04T00:00:00.000Z","remindAt":"2024-02-01T09:00",)"
                                R"("repeat":"weekly","extra":{"nested":[1,2.5,{"a":null}]}})";
  // Leaves out `completedAt` and `remindAt` and puts `repeat` first, so the reader can rely
  // neither on order nor on optional members being there.
  const std::string task_without =
      R"({"repeat":null,"id":"t3","title":"Bare","projectId":"p1","note":"","dueDate":"","priority":"medium",)"
      R"("completed":false,"createdAt":"c"})";
  const std::string project_without_notes =
      R"({"id":"p1","name":"Home","description":"d","color":"#000","createdAt":"c","unknown":true})";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a plain workspace", save_request(workspace(kTask))},
      {"optional fields given and unknown keys", save_request(workspace(task_with))},
      {"optional fields absent, keys in another order", save_request(workspace(task_without))},
      {"no notes list", save_request(workspace(kTask, ""))},
      {"an empty workspace", save_request(R"({"projects":[],"tasks":[]})")},
      {"a project without notes",
       save_request(R"({"projects":[)" + project_without_notes + R"(],"tasks":[)" + std::string(kTask) + "]}")},
      {"inbox requests", save_request(workspace(kTask), R"(,"inboxRequests":["a.json","b.json"])")},
      {"inbox requests null", save_request(workspace(kTask), R"(,"inboxRequests":null)")},
      {"other arguments and members",
       R"({"id":7,"cmd":"save_data","args":{"x":[{"y":1}],"data":)" + workspace(kTask) + R"(},"z":"w"})"},
      {"white space between tokens", "  {\n\t\"cmd\" : \"save_data\",\r\n \"args\": {\"data\": " +
                                         workspace(kTask) + " } }\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // The expected records come from the full read, not from values written by hand. A case it
    // refuses is a mistake in the table, so that is checked before the direct read is tried.
    const auto expected = full_read(text);
    ASSERT_TRUE(expected.has_value()) << "the full read refuses the case itself";
    // Must succeed here: leaving the text to the full read would be harmless for the page, but
    // would mean the direct read no longer covers a case it is meant to take.
    const auto read = read_save_request(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->data, expected->data);
    EXPECT_EQ(read->handled_requests, expected->handled_requests);
  }
}

// The database starts empty and is shared by all the cases of one test, so a save that succeeds is
// still there for the next case.
struct SaveRequestAnswer : ::testing::Test {
  test::TestContext fixture;
  App app{.storage = fixture.context};
};

// Every text the direct read leaves gets the full read's answer, word for word.
TEST_F(SaveRequestAnswer, EveryOtherTextGetsTheFullReadsAnswer) {
  // An unfinished task: each case adds the remaining members and the closing brace. It already has
  // a title, so adding `"title":"U"` gives the key twice.
  const std::string task_where = R"({"id":"t1","projectId":"p1","title":"T","note":"","dueDate":"","priority":"low",)"
                                 R"("createdAt":"c",)";
  // A mix of texts the full read refuses and texts it may take. Cases needing a real line break, a
  // NUL or a broken byte use ordinary literals, because raw strings don't turn escapes into bytes.
  // The `s` suffix keeps the NUL and what follows it; a plain literal would end there.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"another command", R"({"cmd":"get_sync_state","args":{}})"},
      {"no arguments", R"({"cmd":"save_data"})"},
      {"null arguments", R"({"cmd":"save_data","args":null})"},
      {"no data", R"({"cmd":"save_data","args":{}})"},
      {"null data", save_request("null")},
      {"data not an object", save_request("[]")},
      {"no tasks", save_request(R"({"projects":[]})")},
      {"null notes", save_request(workspace(kTask, R"(,"notes":null)"))},
      {"a task not an object", save_request(workspace("5"))},
      {"a task without its title", save_request(workspace(task_where + R"("completed":false})"))},
      {"completed as a number", save_request(workspace(task_where + R"("completed":1})"))},
      {"a repeat rule as a number", save_request(workspace(task_where + R"("completed":false,"repeat":3})"))},
      {"project notes null",
       save_request(R"({"projects":[{"id":"p1","name":"H","description":"","notes":null,"color":"#000",)"
                    R"("createdAt":"c"}],"tasks":[]})")},
      {"a key twice in a task", save_request(workspace(task_where + R"("completed":false,"title":"U"})"))},
      {"a key twice deep inside an unknown member",
       save_request(workspace(task_where + R"("completed":false,"x":[{"a":1,"a":2}]})"))},
      {"a key twice among the arguments", save_request(workspace(kTask), R"(,"data":{})")},
      {"cmd twice", R"({"cmd":"save_data","cmd":"save_data","args":{"data":)" + workspace(kTask) + "}}"},
      {"half a surrogate pair", save_request(workspace(task_where + R"("completed":false,"note":"x \ud83d"})"))},
      {"a whole surrogate pair", save_request(workspace(task_where + R"("completed":false,"note":"\ud83d\ude00"})"))},
      {"a raw line break in a string", save_request(workspace(task_where + "\"completed\":false,\"note\":\"a\nb\"}"))},
      {"a NUL byte after the request", save_request(workspace(kTask)) + "\0{}"s},
      {"text after the request", save_request(workspace(kTask)) + " x"},
      {"not JSON", R"({"cmd":"save_data","args":{"data":)"},
      {"bytes that are not UTF-8", save_request(workspace(task_where + "\"completed\":false,\"note\":\"\xff\"}"))},
      {"inbox requests not a list", save_request(workspace(kTask), R"(,"inboxRequests":"a.json")")},
      {"an inbox request not a text", save_request(workspace(kTask), R"(,"inboxRequests":[1])")},
      {"a task of an unknown project", save_request(workspace(R"({"id":"t1","projectId":"p9","title":"T","note":"",)"
                                                              R"("dueDate":"","priority":"low","completed":false,)"
                                                              R"("createdAt":"c"})"))},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Rules out one combination: read directly though the full read refuses. The reverse is
    // allowed, as such a text simply goes the slower way and gets the same answer.
    EXPECT_FALSE(read_save_request(text).has_value() && !full_read(text).has_value())
        << "read directly although the full read refuses it";
    auto request = parse_bridge_request(text);
    // Builds the answer by the full route: parse, then dispatch, or encode the parse error.
    const std::string expected = request ? dispatch_command_text(app, request->command, request->args)
                                         : encode_bridge_answer(std::unexpected(request.error()));
    // The same request now runs a second time on the same database, so a save that was taken must
    // give the same answer when repeated.
    EXPECT_EQ(answer_command_request_text(app, dispatch_command_text, text), expected);
  }
}

TEST_F(SaveRequestAnswer, ASaveReadDirectlyIsStoredAndAnswered) {
  const std::string text = save_request(workspace(kTask));
  // Without this check the test could pass through the full read and prove nothing about the
  // direct one.
  ASSERT_TRUE(read_save_request(text).has_value());
  EXPECT_EQ(answer_command_request_text(app, dispatch_command_text, text), R"({"ok":null})");
  auto stored = storage::load_data(app.storage, std::nullopt);
  ASSERT_TRUE(stored.has_value()) << stored.error();
  // Compared with the full read's records, so a value lost or changed on the way into the database
  // would show.
  EXPECT_EQ(*stored, full_read(text)->data);

  // A refused save stores nothing and answers with the full read's text.
  const std::string broken = save_request(workspace(R"({"id":"t1","projectId":"p9","title":"T","note":"",)"
                                                    R"("dueDate":"","priority":"low","completed":false,"createdAt":"c"})"));
  // The answer contains `)"`, which would end a plain raw string early, hence the `x` delimiter.
  // The request itself is well formed; it fails on storing, because no project p9 exists.
  EXPECT_EQ(answer_command_request_text(app, dispatch_command_text, broken),
            R"x({"error":"Could not save task 'T': FOREIGN KEY constraint failed (in task 't1')"})x");
  // The workspace of the first save must still be there whole: the failed one may neither replace
  // it nor clear it.
  EXPECT_EQ(storage::load_data(app.storage, std::nullopt).value(), full_read(text)->data);
}

}  // namespace
}  // namespace tickwell
