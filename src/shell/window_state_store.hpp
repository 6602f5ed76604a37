// The window-state store: restores the main window's size, position and state
// at creation and writes them to ".window-state.json" when the window is
// hidden and when the program ends.
#pragma once

#include <gtk/gtk.h>

#include "lib/window_state.hpp"

namespace tickwell::shell {

struct WindowStateStore {
  WindowState current;  // the window's normal geometry and flags as last seen
  bool seen = false;
};

// Applies what the file holds for the label (or the first-start placement)
// to a window that is not shown yet, and follows its changes from then on.
void restore_window_state(WindowStateStore& store, GtkWindow* window, std::string_view label);

// Records the window now and writes the file, keeping other labels' entries.
// Best effort: a failure is ignored.
void save_window_state(WindowStateStore& store, GtkWindow* window, std::string_view label);

}  // namespace tickwell::shell
