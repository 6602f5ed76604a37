/*
 * Carries a window's placement from one run to the next through a JSON file keyed by label.
 * Restoring reads the entry, fits it to the monitors present now, applies it to the window and
 * seeds the store; two GTK signals then keep the store up to date. Saving takes one last record
 * and merges it into the file. The signal handlers and the save share the one WindowStateStore, so
 * a restore has to come first for the changes to be followed.
 */
#include "window_state_store.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "storage/file_io.hpp"

namespace tickwell::shell {
namespace {

// A few hundred bytes per window; anything far larger is not ours to read.
constexpr std::uint64_t kStateFileLimit = 64 * 1024;

// Either variable may be unset and is then passed on as null. Without a resulting path, restoring
// proceeds with no saved entry and saving writes nothing.
std::optional<std::filesystem::path> state_file() {
  return window_state_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

// The monitors' whole areas, or their work areas (without panels and docks);
// the primary monitor first, where the window opens when it has no position.
std::vector<ScreenRect> monitors(bool work_areas = false) {
  std::vector<ScreenRect> rects;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return rects;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area{};
    if (work_areas) {
      gdk_monitor_get_workarea(monitor, &area);
    } else {
      gdk_monitor_get_geometry(monitor, &area);
    }
    const ScreenRect rect{.x = area.x, .y = area.y, .width = area.width, .height = area.height};
    if (monitor == primary) {
      // Putting the primary in front keeps the others in their order: monitors A, B, C with B
      // primary come out as B, A, C.
      rects.insert(rects.begin(), rect);
    } else {
      rects.push_back(rect);
    }
  }
  return rects;
}

bool enlarged(GtkWindow* window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  // An unrealized widget has no GdkWindow to ask, so GTK's own maximized flag answers instead.
  if (native == nullptr) return gtk_window_is_maximized(window);
  const GdkWindowState state = gdk_window_get_state(native);
  return (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
}

// Takes the window's geometry while it is shown in its normal state; a
// maximised or full-screen window keeps the normal geometry it had before.
void record(WindowStateStore& store, GtkWindow* window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  const bool mapped = gtk_widget_get_mapped(GTK_WIDGET(window));
  if (native != nullptr) {
    const GdkWindowState state = gdk_window_get_state(native);
    store.current.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    store.current.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  }
  store.current.decorated = gtk_window_get_decorated(window);
  store.current.visible = gtk_widget_get_visible(GTK_WIDGET(window));
  // The flags above are refreshed even for an unmapped window, but its geometry isn't read: the
  // last values seen while it was mapped stay.
  if (!mapped) return;
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  // Only x and y follow an enlarged window. One of 900x600 at 100,80 that is maximized to 0,0 gets
  // x and y 0, while the size stays 900x600 and prev_x and prev_y stay 100 and 80.
  if (enlarged(window)) {
    store.current.x = x;
    store.current.y = y;
  } else {
    gtk_window_get_size(window, &store.current.width, &store.current.height);
    store.current.x = store.current.prev_x = x;
    store.current.y = store.current.prev_y = y;
  }
  store.seen = true;
}

gboolean on_configure(GtkWidget* widget, GdkEvent* /*event*/, gpointer data) {
  record(*static_cast<WindowStateStore*>(data), GTK_WINDOW(widget));
  // FALSE lets the event go on to GTK's other handlers.
  return FALSE;
}

gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* /*event*/, gpointer data) {
  record(*static_cast<WindowStateStore*>(data), GTK_WINDOW(widget));
  return FALSE;
}

}  // namespace

void restore_window_state(WindowStateStore& store, GtkWindow* window, std::string_view label) {
  std::optional<WindowState> saved;
  if (const auto path = state_file()) {
    if (auto text = storage::read_file(*path, kStateFileLimit)) {
      const WindowStates states = parse_window_states(*text);
      if (const auto it = states.find(label); it != states.end()) saved = it->second;
    }
  }
  const auto screens = monitors();
  const WindowPlacement placement =
      fit_to_work_area(restore_placement(saved, config::kMainWindow, screens), monitors(/*work_areas=*/true));
  // On a screen smaller than the minimum the window still fits: the minimum gives way.
  GdkGeometry limits{};
  // With a minimum width of 800 and a placement only 720 wide, the limit becomes 720; a hint of
  // 800 would force the window wider than its placement.
  limits.min_width = std::min(config::kMainWindow.min_width, placement.width);
  limits.min_height = std::min(config::kMainWindow.min_height, placement.height);
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(window, placement.width, placement.height);
  if (placement.position) {
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_move(window, placement.position->x, placement.position->y);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_decorated(window, placement.decorated);
  if (placement.maximized) gtk_window_maximize(window);
  if (placement.fullscreen) gtk_window_fullscreen(window);

  // Seeded before the handlers are connected: a window that starts out maximized records no normal
  // size of its own, so the size placed here is what remains in the store.
  store.current = WindowState{.width = placement.width,
                              .height = placement.height,
                              .x = placement.position ? placement.position->x : 0,
                              .y = placement.position ? placement.position->y : 0,
                              .prev_x = placement.position ? placement.position->x : 0,
                              .prev_y = placement.position ? placement.position->y : 0,
                              .maximized = placement.maximized,
                              .visible = true,
                              .decorated = placement.decorated,
                              .fullscreen = placement.fullscreen};
  // The handlers keep a bare pointer to the store, so it must stay at the same address for as long
  // as the window can emit these signals.
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &store);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), &store);
}

void save_window_state(WindowStateStore& store, GtkWindow* window, std::string_view label) {
  // With a null window, what the signals recorded last is written.
  if (window != nullptr) record(store, window);
  if (!store.seen) return;  // never shown: nothing worth keeping
  const auto path = state_file();
  if (!path) return;
  WindowStates states;
  // The file is read again just before writing so that entries under other labels survive; if it
  // can't be read, the new file holds this label alone.
  if (auto text = storage::read_file(*path, kStateFileLimit)) states = parse_window_states(*text);
  states.insert_or_assign(std::string(label), store.current);
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  (void)storage::write_file_atomic(*path, window_states_to_text(states));
}

}  // namespace tickwell::shell
