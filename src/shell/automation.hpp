// Letting a WebDriver drive the real window ("--automation", tests only).
#pragma once

#include <webkit2/webkit2.h>

#include "shell_state.hpp"

namespace tickwell::shell {

// The driver's session gets the main web view as its browsing context.
void allow_automation(WebKitWebContext* context, ShellState& state);

}  // namespace tickwell::shell
