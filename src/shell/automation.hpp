// Letting a WebDriver drive the real window ("--automation", tests only).
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

#include "shell_state.hpp"

namespace tickwell::shell {

// The driver's session gets the main web view as its browsing context.
void allow_automation(WebKitWebContext* context, ShellState& state);

// The opener under automation: launches nothing and writes the address to
// standard error as "Tickwell automation: open {address}", where a test reads it.
std::expected<void, std::string> record_opened_address(const std::string& address);

}  // namespace tickwell::shell
