// The page's side of the core: one request in, one answer out, and events the
// other way. Toolkit-free; the shell carries the texts.
//
// A request is the JSON text {"cmd": name, "args": {...}}. Names of the form
// "service:operation" are shell services, checked against the page's
// permission table; every other name is a command for the dispatcher. The
// answer is the JSON text {"ok": result} or {"error": "one line of text"}.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app.hpp"
#include "commands.hpp"
#include "event_listeners.hpp"

namespace tickwell {

struct BridgeRequest {
  std::string command;
  nlohmann::json args;  // an object, or null when the request has none
};

std::expected<BridgeRequest, std::string> parse_bridge_request(std::string_view text);

// The request's "cmd" when it is a string at the top level, read without
// taking in the rest: reading stops at it, so telling where a large request
// is to run costs little. None when it can't be found that way; the full read
// (parse_bridge_request) then says why.
std::optional<std::string> peek_bridge_command(std::string_view text);

// Answers a command as the bridge's answer text, as dispatch_command_text does.
using TextDispatcher = std::function<std::string(const App& app, std::string_view name, const nlohmann::json& args)>;

// Reads one command request from its text and answers it, as the storage
// worker runs it. A save of the whole workspace is read straight into records
// (read_save_request); every other request, and a save that reader leaves,
// is read by parse_bridge_request and answered by `dispatch`.
std::string answer_command_request_text(const App& app, const TextDispatcher& dispatch, std::string_view text);

// Hands a service's answer back to the page, once; from the main thread.
using Reply = std::function<void(CommandAnswer answer)>;
// A service that answers later (network, restart): it gets the request's
// arguments (an object) and must call the reply exactly once, or never when
// the process is replaced.
using DeferredService = std::function<void(const nlohmann::json& args, Reply reply)>;

// What the shell lends the bridge to answer service calls.
struct ShellServices {
  EventListeners listeners;
  // By "service:operation"; each is still checked against the permission table.
  std::map<std::string, DeferredService, std::less<>> deferred;
  // Hands an address to the desktop's default program for it.
  std::function<std::expected<void, std::string>(const std::string& address)> open_address =
      [](const std::string&) -> std::expected<void, std::string> { return std::unexpected("no opener"); };
};

// Shell services are answered here, commands by the installed dispatcher.
CommandAnswer answer_bridge_request(const App& app, ShellServices& services, const Dispatcher& dispatch,
                                    const BridgeRequest& request);

// The same, for a request whose answer may come later: deferred services get
// the reply, everything else is answered at once through it.
void answer_bridge_request_later(const App& app, ShellServices& services, const Dispatcher& dispatch,
                                 const BridgeRequest& request, Reply reply);

std::string encode_bridge_answer(const CommandAnswer& answer);

// The script that hands one event to the page's listeners. Event name and
// payload enter it only as JSON values.
std::string event_delivery_script(std::string_view event, const nlohmann::json& payload);

}  // namespace tickwell
