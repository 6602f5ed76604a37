// The web engine's context: where the page's own data lives, how its files are
// served and, for tests, whether a WebDriver may drive it.
#pragma once

#include <webkit2/webkit2.h>

#include "handle.hpp"
#include "shell_state.hpp"

namespace tickwell::shell {

GObjectPtr<WebKitWebContext> make_web_context(ShellState& state);

}  // namespace tickwell::shell
