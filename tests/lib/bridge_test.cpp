// The bridge's requests, routing, answers and event scripts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/release_settings.hpp"
#include "lib/bridge.hpp"
#include "lib/launch_options.hpp"

namespace tickwell {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The parser keeps "no arguments" visible: an absent `args` and an explicit null both give a null
// value, not an empty object. The change to an empty object comes later, at routing, as the
// deferred service test further down shows.
TEST(BridgeRequests, ParsesCommandAndArguments) {
  const auto request = parse_bridge_request(R"({"cmd":"save_data","args":{"data":{"projects":[]}}})");
  ASSERT_TRUE(request.has_value()) << request.error();
  EXPECT_EQ(request->command, "save_data");
  EXPECT_EQ(request->args, Json::parse(R"({"data":{"projects":[]}})"));

  for (const char* text : {R"({"cmd":"get_sync_state"})", R"({"cmd":"get_sync_state","args":null})"}) {
    const auto bare = parse_bridge_request(text);
    ASSERT_TRUE(bare.has_value()) << text;
    EXPECT_TRUE(bare->args.is_null()) << text;
  }
}

TEST(BridgeRequests, RefusesMalformedRequests) {
  // Valid JSON is not enough: the text must be an object with a string `cmd`, and `args` may only
  // be absent, null or an object. A repeated "cmd" is refused instead of letting one of the two
  // win, and so is text after the closing brace.
  for (const char* text : {"", "not json", "[1,2]", R"("load_data")", R"({"args":{}})", R"({"cmd":5})",
                           R"({"cmd":"load_data","args":[1]})", R"({"cmd":"load_data","args":"x"})",
                           R"({"cmd":"a","cmd":"b"})", R"({"cmd":"load_data"} trailing)"}) {
    const auto request = parse_bridge_request(text);
    ASSERT_FALSE(request.has_value()) << text;
    EXPECT_TRUE(request.error().starts_with("invalid bridge request: ")) << request.error();
  }
  // The whole message counts, bytes after a NUL included: the shell hands it
  // over with its length, never as a C string.
  using namespace std::string_view_literals;
  // The `sv` suffix keeps the literal's full length, so the NUL and what follows it stay in the
  // view. Through a `const char*` the first two texts would end at the NUL and read as well-formed
  // requests.
  for (const std::string_view text : {"{\"cmd\":\"load_data\"}\0garbage"sv, "{\"cmd\":\"load_data\"}\0"sv,
                                      "{\"cmd\":\"load\0_data\"}"sv}) {
    const auto request = parse_bridge_request(text);
    ASSERT_FALSE(request.has_value()) << text.size();
    EXPECT_TRUE(request.error().starts_with("invalid bridge request: ")) << request.error();
  }
}

// The page's JSON.stringify writes half a surrogate pair as an escape; the
// request is refused, and the text says which record holds it.
TEST(BridgeRequests, ARefusedWorkspaceNamesTheRecord) {
  const auto request = parse_bridge_request(
      R"({"cmd":"save_data","args":{"data":{"projects":[{"id":"p1","name":"Home"}],"tasks":[)"
      R"({"id":"task-1","projectId":"p1","title":"Fine"},)"
      R"({"id":"task-2","projectId":"p1","title":"Also fine","note":"pasted \ud83d"}],"notes":[]}}})");
  ASSERT_FALSE(request.has_value());
  EXPECT_TRUE(request.error().starts_with("invalid bridge request: ")) << request.error();
  EXPECT_NE(request.error().find("surrogate"), std::string::npos) << request.error();
  // The message closes with the record's id, its title and the path to the bad text. List
  // positions count from zero, so task-2, second in `tasks`, appears as `tasks[1]`.
  EXPECT_TRUE(request.error().ends_with(R"((in task 'task-2' "Also fine", at 'args.data.tasks[1].note'))"))
      << request.error();
}

// Routes requests with a recording dispatcher in place of the real one.
struct BridgeRouting : ::testing::Test {
  // The storage context holds an error where the data directory would be. Routing has to work
  // without storage here, since commands end in the recording dispatcher below.
  App app{.storage = storage::Context{.data_dir = std::unexpected(std::string("not used"))}};
  ShellServices services;
  std::vector<std::string> dispatched;
  std::vector<std::string> opened;
  // The name is recorded before the answer is built, so `dispatched` shows which requests got this
  // far and in what order. The lambda captures `this`, which is fine because gtest builds a new
  // fixture object for each test; both vectors therefore start empty.
  Dispatcher dispatch = [this](const App&, std::string_view name, const Json& args) -> CommandAnswer {
    dispatched.emplace_back(name);
    return OrderedJson{{"echo", args}};
  };

  BridgeRouting() {
    // Records the address and reports success, since `return {}` on an expected<void> means no
    // error. The opener test later swaps in a failing function.
    services.open_address = [this](const std::string& address) -> std::expected<void, std::string> {
      opened.push_back(address);
      return {};
    };
  }

  // Runs one request through answer_bridge_request and returns the answer directly. Without a
  // second parameter the request carries an empty object, not null. `app` and `services` are
  // passed as they stand at the call, so a test must set its hooks before it sends.
  CommandAnswer send(const std::string& command, Json args = Json::object()) {
    return answer_bridge_request(app, services, dispatch, BridgeRequest{.command = command, .args = std::move(args)});
  }
};

TEST_F(BridgeRouting, CommandsGoToTheDispatcherWithTheirArguments) {
  // nlohmann turns a brace list of pairs that start with a string into an object, so this sends
  // {"initialData": null}. The echo below proves that the key with its null value arrives intact
  // and is not dropped on the way.
  const auto answer = send("load_data", {{"initialData", nullptr}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(dispatched, std::vector<std::string>{"load_data"});
  EXPECT_EQ(answer->at("echo"), OrderedJson({{"initialData", nullptr}}));
  // Unknown names are the dispatcher's to refuse; services never reach it.
  send("nonsense");
  // A name with a colon is settled by the bridge itself, so this call adds no entry to
  // `dispatched`, whereas "nonsense" has no colon and does.
  send("app:version");
  EXPECT_EQ(dispatched, (std::vector<std::string>{"load_data", "nonsense"}));
}

TEST_F(BridgeRouting, ServicesAreCheckedAgainstThePermissionTable) {
  const auto version = send("app:version");
  ASSERT_TRUE(version.has_value());
  // The version is written out here and again in the deferred service test, so both have to change
  // together with the version the build reports.
  EXPECT_EQ(*version, OrderedJson("0.9.0"));

  struct Case {
    const char* name;
    const char* error;
  };
  // The two texts mark two stages. The first three names are not in the permission table, and
  // "nothing:here" gets the same answer as a name that merely isn't permitted. The last two are
  // permitted, but this fixture registers no handler for them in `services.deferred`.
  const Case cases[] = {
      {"window:hide", "not allowed: window:hide"},
      {"global-shortcut:register", "not allowed: global-shortcut:register"},
      {"nothing:here", "not allowed: nothing:here"},
      {"dialog:open", "not available in this build: dialog:open"},
      {"updater:check", "not available in this build: updater:check"},
  };
  for (const auto& c : cases) {
    const auto answer = send(c.name);
    ASSERT_FALSE(answer.has_value()) << c.name;
    EXPECT_EQ(answer.error(), c.error);
  }
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(BridgeRouting, SupportAddressIsTheBuildsOwnOrNull) {
  // This service takes no arguments, and an extra one is ignored, not refused.
  const auto answer = send("support:address", {{"ignored", true}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // Which branch runs depends on the release settings of the build. With no address configured the
  // answer must be null, not an empty string.
  if (config::kRelease.support_email.empty()) {
    EXPECT_TRUE(answer->is_null());
  } else {
    EXPECT_EQ(*answer, OrderedJson(std::string(config::kRelease.support_email)));
  }
  const auto other = send("support:set-address", {{"address", "x@example.org"}});
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), "not allowed: support:set-address");
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(BridgeRouting, DeferredServicesGetTheirArgumentsAndAnswerThroughTheReply) {
  std::vector<Json> received;
  // Keeps the reply alive after the handler has returned, so the test decides when the answer goes
  // out. The reply refers to `answers` through the callback in `later`, so it may only be called
  // while that vector exists.
  Reply held;
  services.deferred["updater:check"] = [&](const Json& args, Reply reply) {
    received.push_back(args);
    held = std::move(reply);
  };
  // Registered, but outside the permission table: still refused.
  services.deferred["window:hide"] = [&](const Json& args, Reply) { received.push_back(args); };

  std::vector<CommandAnswer> answers;
  const auto later = [&](const std::string& command, Json args) {
    // Answers are appended as they arrive, so a position in `answers` tells the order of the
    // replies, not just their content.
    answer_bridge_request_later(app, services, dispatch, BridgeRequest{.command = command, .args = std::move(args)},
                                [&](CommandAnswer answer) { answers.push_back(std::move(answer)); });
  };

  later("updater:check", nullptr);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], Json::object());  // no arguments arrive as an empty object
  EXPECT_TRUE(answers.empty());            // nothing until the service replies
  held(OrderedJson{{"version", "1.0.0"}});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->at("version"), "1.0.0");

  later("window:hide", Json::object());
  later("app:version", Json::object());  // not deferred: answered at once
  later("load_data", Json::object());
  // Still one: the handler registered for "window:hide" would have added a second entry, so the
  // permission check comes before the lookup of handlers.
  EXPECT_EQ(received.size(), 1u);
  // One answer came through the held reply and three arrived before their calls returned: the
  // refusal, the version and the dispatcher's echo. The assert also protects the indexing below.
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[1].error(), "not allowed: window:hide");
  EXPECT_EQ(*answers[2], OrderedJson("0.9.0"));
  EXPECT_EQ(dispatched, std::vector<std::string>{"load_data"});
}

// `tickwell capture` at start: the event waits for the page's first listener
// of it, goes out once, and a listener of another event doesn't release it.
TEST_F(BridgeRouting, AHeldEventGoesToItsFirstListenerOnce) {
  std::vector<std::string> emitted;
  // Only events with a null payload are recorded, so the final check also shows that a held event
  // goes out with null as its payload.
  app.emit = [&](std::string_view event, const nlohmann::json& payload) {
    if (payload.is_null()) emitted.emplace_back(event);
  };
  // Holding has to come before the listeners here. Listening to "other" leaves the event held, the
  // first "quick-capture" listener releases it, and the second finds nothing left, so one entry is
  // expected after three calls.
  hold_until_listened(services.listeners, "quick-capture");
  ASSERT_TRUE(send("event:listen", {{"event", "other"}}).has_value());
  EXPECT_TRUE(emitted.empty());
  ASSERT_TRUE(send("event:listen", {{"event", "quick-capture"}}).has_value());
  ASSERT_TRUE(send("event:listen", {{"event", "quick-capture"}}).has_value());
  EXPECT_EQ(emitted, std::vector<std::string>{"quick-capture"});
}

// A quick capture pressed while the page reloads (no listener yet) waits for
// the new page's listener; other events sent to nobody are dropped.
TEST_F(BridgeRouting, AnEventSentToNobodyWaitsOnlyWhenItIsOneThatWaits) {
  // The event is marked as one that may wait. Both calls below return false, because nobody
  // listens to either event, but only the marked one is put into `held`; "reminder" is gone for
  // good and is not sent when its listener appears.
  services.listeners.wait_for_listener.insert("quick-capture");
  EXPECT_FALSE(listened_or_held(services.listeners, "quick-capture"));
  EXPECT_FALSE(listened_or_held(services.listeners, "reminder"));
  EXPECT_EQ(services.listeners.held, (std::set<std::string, std::less<>>{"quick-capture"}));

  std::vector<std::string> emitted;
  // `emit` must be set before the listen requests, because a held event is sent while the listen
  // request is being answered.
  app.emit = [&](std::string_view event, const nlohmann::json&) { emitted.emplace_back(event); };
  ASSERT_TRUE(send("event:listen", {{"event", "reminder"}}).has_value());
  ASSERT_TRUE(send("event:listen", {{"event", "quick-capture"}}).has_value());
  EXPECT_EQ(emitted, std::vector<std::string>{"quick-capture"});
  EXPECT_TRUE(services.listeners.held.empty());
  // With a listener, an event goes out at once and nothing is held.
  EXPECT_TRUE(listened_or_held(services.listeners, "quick-capture"));
  EXPECT_TRUE(services.listeners.held.empty());
}

TEST_F(BridgeRouting, ListenAndUnlistenKeepTheRegistry) {
  const auto first = send("event:listen", {{"event", "quick-capture"}});
  const auto second = send("event:listen", {{"event", "quick-capture"}});
  ASSERT_TRUE(first.has_value() && second.has_value());
  // Two listeners of the same event get different ids, so one can be removed without the other.
  // The event counts as listened to until the second id is gone as well.
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(has_listener(services.listeners, "quick-capture"));
  EXPECT_FALSE(has_listener(services.listeners, "other"));

  ASSERT_TRUE(send("event:unlisten", {{"id", *first}}).has_value());
  EXPECT_TRUE(has_listener(services.listeners, "quick-capture"));
  const auto last = send("event:unlisten", {{"id", *second}});
  ASSERT_TRUE(last.has_value());
  EXPECT_TRUE(last->is_null());
  EXPECT_FALSE(has_listener(services.listeners, "quick-capture"));

  // A new page load starts without subscriptions, and ids are never reused.
  const auto before_reload = send("event:listen", {{"event", "quick-capture"}});
  // Forgetting drops the subscriptions but not the id counter. If ids started over, an unlisten
  // from the old page could remove a listener of the new one.
  forget_listeners(services.listeners);
  EXPECT_FALSE(has_listener(services.listeners, "quick-capture"));
  const auto after_reload = send("event:listen", {{"event", "quick-capture"}});
  EXPECT_NE(*before_reload, *after_reload);

  // A missing event name, a number as the name, an id sent as text and a negative id must all end
  // in an argument error instead of being ignored or converted.
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
           {"event:listen", Json::object()}, {"event:listen", {{"event", 3}}}, {"event:unlisten", {{"id", "1"}}},
           {"event:unlisten", {{"id", -1}}}}) {
    const auto refused = send(name, args);
    ASSERT_FALSE(refused.has_value()) << name << " " << args;
    EXPECT_TRUE(refused.error().starts_with("invalid argument `")) << refused.error();
  }
}

TEST_F(BridgeRouting, OpenerChecksTheAddressBeforeHandingItOver) {
  ASSERT_TRUE(send("opener:open-url", {{"url", "https://tickwell.invalid/changelog"}}).has_value());
  const auto refused = send("opener:open-url", {{"url", "file:///etc/passwd"}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "not allowed: opener:open-url for this address");
  EXPECT_FALSE(send("opener:open-url", Json::object()).has_value());
  // Of the three requests above, one reached the opener. The file address and the missing `url`
  // were both refused before the call.
  EXPECT_EQ(opened, std::vector<std::string>{"https://tickwell.invalid/changelog"});

  // The failing opener gets a mailto address, which passes the address check as https does. Its
  // own text must come back as the answer without any addition.
  services.open_address = [](const std::string&) -> std::expected<void, std::string> {
    return std::unexpected(std::string("no browser"));
  };
  const auto failed = send("opener:open-url", {{"url", "mailto:help@tickwell.invalid"}});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "no browser");
}

TEST(BridgeAnswers, OkOrErrorEnvelopes) {
  EXPECT_EQ(encode_bridge_answer(OrderedJson(nullptr)), R"({"ok":null})");
  EXPECT_EQ(encode_bridge_answer(OrderedJson("0.9.0")), R"({"ok":"0.9.0"})");
  // Key order of a record survives.
  OrderedJson record = OrderedJson::object();
  // The keys go in out of alphabetical order on purpose of the check: a plain nlohmann::json would
  // sort them to notes, projects, tasks, and the text compared below would differ.
  record["projects"] = OrderedJson::array();
  record["tasks"] = OrderedJson::array();
  record["notes"] = OrderedJson::array();
  EXPECT_EQ(encode_bridge_answer(record), R"({"ok":{"projects":[],"tasks":[],"notes":[]}})");
  EXPECT_EQ(encode_bridge_answer(std::unexpected(std::string("Could not \"open\": x"))),
            R"({"error":"Could not \"open\": x"})");
  // Text that is not UTF-8 can't be sent; the page still gets an answer.
  const auto broken = Json::parse(encode_bridge_answer(OrderedJson(std::string("bad \xff byte"))));
  // nlohmann's dump throws on invalid UTF-8 by default, and the byte 0xFF never occurs in UTF-8.
  // The encoder has to turn that into an error answer that is valid JSON itself, or the parse
  // above would throw.
  EXPECT_TRUE(broken.contains("error"));
}

TEST(BridgeEvents, NamesAndPayloadsEnterTheScriptOnlyAsJson) {
  EXPECT_EQ(event_delivery_script("quick-capture", nullptr),
            "window.__TICKWELL__ && window.__TICKWELL__.__deliver(\"quick-capture\", null);");
  // The text holds what could end a string, a statement or a script element early if it were
  // pasted in raw: quotes, a line break, U+2028 and a closing tag. It is used both as the event
  // name and inside the payload.
  const std::string hostile = "x\"); alert(1); (\"\n\u2028</script>";
  const std::string script = event_delivery_script(hostile, {{"title", hostile}});
  const std::string prefix = "window.__TICKWELL__ && window.__TICKWELL__.__deliver(";
  ASSERT_TRUE(script.starts_with(prefix));
  ASSERT_TRUE(script.ends_with(");"));
  // The arguments read back as exactly the values given, and stay ASCII.
  const std::string arguments = script.substr(prefix.size(), script.size() - prefix.size() - 2);
  // The two characters cut from the end are the closing ");". Brackets around the rest make the
  // two arguments one JSON array, with the name at 0 and the payload at 1.
  const auto parsed = Json::parse("[" + arguments + "]");
  EXPECT_EQ(parsed[0], hostile);
  EXPECT_EQ(parsed[1]["title"], hostile);
  for (const char c : script) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(script.find('\n'), std::string::npos);
}

TEST(LaunchOptions, AutomationOnlyWhenAsked) {
  char program[] = "tickwell";
  char automation[] = "--automation";
  char other[] = "--something";
  char* with_flag[] = {program, other, automation};
  char* without[] = {program, other};
  // The first entry of an argument list is the program's name, so a flag standing there doesn't
  // count. In `with_flag` the unknown "--something" is passed over and the flag behind it is still
  // found.
  char* flag_as_program_name[] = {automation};
  EXPECT_TRUE(parse_launch_options(with_flag).automation);
  EXPECT_FALSE(parse_launch_options(without).automation);
  EXPECT_FALSE(parse_launch_options(flag_as_program_name).automation);
}

// Only "capture" as the first word asks for the composer, at a start and in a
// later launch's handed-over argument list alike.
TEST(LaunchOptions, CaptureOnlyAsTheFirstWord) {
  char program[] = "tickwell";
  char capture[] = "capture";
  char automation[] = "--automation";
  // "capture" counts only at index 1, directly after the program's name. In `later` it sits at
  // index 2 and is not accepted, even though the word before it is a known flag.
  char* first[] = {program, capture, automation};
  char* later[] = {program, automation, capture};
  char* as_program_name[] = {capture};
  EXPECT_TRUE(parse_launch_options(first).capture);
  EXPECT_TRUE(parse_launch_options(first).automation);
  EXPECT_FALSE(parse_launch_options(later).capture);
  EXPECT_FALSE(parse_launch_options(as_program_name).capture);

  // The handed-over list also starts with the program's path, so a list of just "capture" has no
  // first word and gives false, like the list with the path alone.
  EXPECT_TRUE(asks_for_capture({"/usr/bin/tickwell", "capture"}));
  EXPECT_FALSE(asks_for_capture({"/usr/bin/tickwell"}));
  EXPECT_FALSE(asks_for_capture({"/usr/bin/tickwell", "--foo", "capture"}));
  EXPECT_FALSE(asks_for_capture({"capture"}));
}

}  // namespace
}  // namespace tickwell

namespace tickwell {
namespace {

// Where a request runs is told from its "cmd" alone; the full read follows
// wherever it runs, so a peek that can't tell leaves it to that read.
TEST(BridgePeek, FindsTheTopLevelCommandOnly) {
  // An empty result means "can't tell", not "refused". In the second row the search must pass over
  // the `cmd` keys nested in `args` and go on to the one at the top level. A `cmd` that is a
  // number or an array gives nothing, and neither does a list that merely contains the word.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {R"({"cmd":"save_changes","args":{"changes":{}}})", "save_changes"},
      {R"({"args":{"cmd":"inner","list":[{"cmd":"deeper"}]},"cmd":"load_data"})", "load_data"},
      {R"({"args":{"cmd":"inner"}})", std::nullopt},
      {R"({"cmd":3,"args":{}})", std::nullopt},
      {R"({"cmd":["app:version"]})", std::nullopt},
      {R"(["cmd","load_data"])", std::nullopt},
      {R"({"cmd":"app:version")", "app:version"},  // cut short after it: the full read refuses
      {R"(not json)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, command] : cases) EXPECT_EQ(peek_bridge_command(text), command) << text;
}

}  // namespace
}  // namespace tickwell
