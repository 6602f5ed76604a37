// The window "main" and the web view with the page inside it.
#pragma once

#include "shell_state.hpp"

namespace tickwell::shell {

// Creates the window from the configuration, shown and focused, and starts
// loading the page. Does nothing when it exists already.
void create_main_window(ShellState& state);

// Unminimises, shows and focuses the window, each step best effort. Only posts
// the work to the main loop, so any thread may call it.
void show_main(ShellState& state);

// Records the window's state, then hides it; the page stays loaded. From the
// main thread.
void hide_main(ShellState& state);

}  // namespace tickwell::shell
