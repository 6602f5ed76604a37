// The core's half of the bridge: the injected script, the "ipc" message
// handler that answers requests, and the delivery of events.
#pragma once

#include <string>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "shell_state.hpp"

namespace tickwell::shell {

// Puts the bridge script and the request handler on a web view's content
// manager. Requests are answered only while the view shows the page's origin.
void install_bridge(WebKitUserContentManager* manager, ShellState& state);

// Sends an event to the page's listeners; from any thread, best effort.
void emit_event(ShellState& state, std::string event, nlohmann::json payload);

}  // namespace tickwell::shell
