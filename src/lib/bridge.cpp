/*
 * Carries requests from the page to the core and turns the outcomes into JSON text. A request is
 * parsed into a command name and arguments; names that split as service calls pass a permission
 * check and are answered here or by a deferred service, and other names go to the dispatcher.
 * Results and errors share one answer type until encoding wraps them in an envelope. A separate
 * streaming reader finds just the command name, and whole-workspace saves are tried on their own
 * path before general parsing. Events travel the other way as a script built from JSON values.
 */
#include "bridge.hpp"

#include <limits>
#include <utility>

#include "config/app_config.hpp"
#include "config/release_settings.hpp"
#include "permissions.hpp"
#include "save_request.hpp"
#include "storage/records_json.hpp"

namespace tickwell {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Names both the argument and the full command, as in "invalid argument `id` for `event:unlisten`:
// expected a listener id".
std::string service_argument_error(std::string_view name, std::string_view key, std::string_view reason) {
  return "invalid argument `" + std::string(key) + "` for `" + std::string(name) + "`: " + std::string(reason);
}

// Registration comes before the held event is taken, so that event has a listener to reach. The
// answer is the new listener's id, which the page passes back to unlisten.
CommandAnswer listen(const App& app, ShellServices& services, std::string_view name, const Json& args) {
  const auto event = args.find("event");
  if (event == args.end() || !event->is_string()) {
    return std::unexpected(service_argument_error(name, "event", "expected a string"));
  }
  const auto event_name = event->get<std::string>();
  const auto id = add_listener(services.listeners, event_name);
  // Emitting posts to the main loop: the page has its listener id by then.
  if (take_held(services.listeners, event_name)) app.emit(event_name, nullptr);
  return OrderedJson(id);
}

CommandAnswer unlisten(ShellServices& services, std::string_view name, const Json& args) {
  const auto id = args.find("id");
  // The parser stores non-negative integers as unsigned, so -1 and 3.0 are both refused before the
  // conversion below.
  if (id == args.end() || !id->is_number_unsigned()) {
    return std::unexpected(service_argument_error(name, "id", "expected a listener id"));
  }
  remove_listener(services.listeners, id->get<std::uint64_t>());
  return OrderedJson(nullptr);
}

CommandAnswer open_url(ShellServices& services, std::string_view name, const Json& args) {
  const auto url = args.find("url");
  if (url == args.end() || !url->is_string()) {
    return std::unexpected(service_argument_error(name, "url", "expected a string"));
  }
  const auto address = url->get<std::string>();
  // The check must precede open_address, because that call hands the text to the desktop. The
  // refusal names the command but leaves the address out.
  if (!opener_address_allowed(address)) {
    return std::unexpected("not allowed: " + std::string(name) + " for this address");
  }
  auto opened = services.open_address(address);
  if (!opened) return std::unexpected(opened.error());
  return OrderedJson(nullptr);
}

// The support address this build was made with, or null without one.
OrderedJson support_address() {
  if (config::kRelease.support_email.empty()) return nullptr;
  return config::kRelease.support_email;
}

CommandAnswer call_service(const App& app, ShellServices& services, const ServiceCall& call, std::string_view name,
                           const Json& args) {
  // Permission comes first, so a refused call does no work. A permitted name that matches no
  // branch below ends in the "not available" error instead.
  if (!is_permitted(call)) return std::unexpected("not allowed: " + std::string(name));
  static const Json kNoArguments = Json::object();
  // Null arguments become an empty object, so the handlers report a missing field in the usual
  // way. The fallback is static because this is a reference.
  const Json& object = args.is_object() ? args : kNoArguments;
  if (call.service == "app" && call.operation == "version") return OrderedJson(config::kRelease.version);
  if (call.service == "support" && call.operation == "address") return support_address();
  if (call.service == "event" && call.operation == "listen") return listen(app, services, name, object);
  if (call.service == "event" && call.operation == "unlisten") return unlisten(services, name, object);
  if (call.service == "opener" && call.operation == "open-url") return open_url(services, name, object);
  return std::unexpected("not available in this build: " + std::string(name));
}

// Follows the parse events only as far as the top-level "cmd" value.
struct CommandPeek {
  // Counts the arrays and objects now open; 1 means directly inside the outermost one.
  int depth = 0;
  // True only between a top-level "cmd" key and its value.
  bool at_cmd = false;
  std::optional<std::string> command = {};

  // A value at the top level of the request: the command when it follows "cmd".
  bool value() {
    if (depth == 1 && at_cmd) return false;  // "cmd" holds no string: stop, the full read refuses it
    at_cmd = false;
    return true;
  }
  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(Json::number_integer_t) { return value(); }
  bool number_unsigned(Json::number_unsigned_t) { return value(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return value(); }
  bool binary(Json::binary_t&) { return value(); }
  bool string(Json::string_t& text) {
    if (depth == 1 && at_cmd) {
      // Returning false ends the parse, so nothing after the name is read. In
      // {"args":{"cmd":"x"},"cmd":"y"} the inner key is met at depth 2 and ignored, and "y" is
      // taken at depth 1.
      command = text;
      return false;
    }
    return true;
  }
  bool start_object(std::size_t) { return open(); }
  bool start_array(std::size_t) { return open(); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(Json::string_t& name) {
    at_cmd = depth == 1 && name == "cmd";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  bool open() {
    // An object or array as the value of "cmd" ends the search with no command found.
    if (depth == 1 && at_cmd) return false;
    at_cmd = false;
    ++depth;
    return true;
  }
  bool close() {
    --depth;
    return true;
  }
};

}  // namespace

std::optional<std::string> peek_bridge_command(std::string_view text) {
  CommandPeek peek;
  try {
    // The returned flag is ignored because a successful find also stops the parse and so reports
    // false; the command field tells the two apart. Text after the name, even malformed, goes
    // unnoticed here.
    Json::sax_parse(text.begin(), text.end(), &peek, Json::input_format_t::json, /*strict=*/false);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return peek.command;
}

// Missing and null arguments both leave args null, other non-objects are errors, and unknown
// top-level fields are ignored.
std::expected<BridgeRequest, std::string> parse_bridge_request(std::string_view text) {
  auto value = storage::parse_json_strict(text);
  if (!value) return std::unexpected("invalid bridge request: " + value.error());
  if (!value->is_object()) return std::unexpected(std::string("invalid bridge request: expected an object"));
  const auto cmd = value->find("cmd");
  if (cmd == value->end() || !cmd->is_string()) {
    return std::unexpected(std::string("invalid bridge request: `cmd` must be a string"));
  }
  BridgeRequest request{.command = cmd->get<std::string>(), .args = nullptr};
  if (const auto args = value->find("args"); args != value->end()) {
    if (!args->is_null() && !args->is_object()) {
      return std::unexpected(std::string("invalid bridge request: `args` must be an object"));
    }
    // Moving avoids copying a possibly large tree; the parsed document isn't used again
    // afterwards.
    request.args = std::move(*args);
  }
  return request;
}

// The save reader goes first so that a large workspace needn't become a JSON tree. Each path
// returns finished answer text, and a parse failure is encoded in the same envelope, so the result
// must not be encoded again.
std::string answer_command_request_text(const App& app, const TextDispatcher& dispatch, std::string_view text) {
  if (auto save = read_save_request(text)) return save_workspace_text(app, save->data, save->handled_requests);
  auto request = parse_bridge_request(text);
  if (!request) return encode_bridge_answer(std::unexpected(request.error()));
  return dispatch(app, request->command, request->args);
}

// Answers before returning, and doesn't consult the deferred services: one called through here
// gets the "not available" error if permitted.
CommandAnswer answer_bridge_request(const App& app, ShellServices& services, const Dispatcher& dispatch,
                                    const BridgeRequest& request) {
  if (const auto call = split_service_call(request.command)) {
    return call_service(app, services, *call, request.command, request.args);
  }
  return dispatch(app, request.command, request.args);
}

void answer_bridge_request_later(const App& app, ShellServices& services, const Dispatcher& dispatch,
                                 const BridgeRequest& request, Reply reply) {
  const auto call = split_service_call(request.command);
  const auto deferred = call ? services.deferred.find(request.command) : services.deferred.end();
  // A found entry implies that call holds a value, which makes the dereference valid. A deferred
  // service without permission takes the immediate path, where call_service repeats the check and
  // words the refusal.
  if (deferred == services.deferred.end() || !is_permitted(*call)) {
    reply(answer_bridge_request(app, services, dispatch, request));
    return;
  }
  static const nlohmann::json kNoArguments = nlohmann::json::object();
  // The reply is moved into the service, so this function can't answer as well. The arguments go
  // by reference, so a service must copy whatever it needs after returning.
  deferred->second(request.args.is_object() ? request.args : kNoArguments, std::move(reply));
}

// A command that succeeds with null still gives {"ok":null}, distinct from an error.
std::string encode_bridge_answer(const CommandAnswer& answer) {
  OrderedJson envelope = OrderedJson::object();
  if (answer) {
    envelope["ok"] = *answer;
  } else {
    envelope["error"] = answer.error();
  }
  if (auto text = storage::dump_json(envelope)) return std::move(*text);
  // A result or error text that is not valid UTF-8 can't travel as JSON.
  OrderedJson failure = {{"error", "the answer could not be encoded as JSON"}};
  return failure.dump();
}

std::string event_delivery_script(std::string_view event, const nlohmann::json& payload) {
  // ASCII-only JSON: safe inside a script whatever the payload holds; bytes
  // that are not UTF-8 become U+FFFD rather than failing the event.
  const auto as_js = [](const Json& value) { return value.dump(-1, ' ', true, Json::error_handler_t::replace); };
  // The guard makes the script do nothing in a page where the receiving object isn't set up. Event
  // "saved" with a null payload ends in __deliver("saved", null).
  return "window.__TICKWELL__ && window.__TICKWELL__.__deliver(" + as_js(Json(std::string(event))) + ", " +
         as_js(payload) + ");";
}

}  // namespace tickwell
