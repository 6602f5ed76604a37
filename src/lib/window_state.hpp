// The window-state store's file and its rules, free of toolkit headers: what
// ".window-state.json" holds per window label, how it is read, and where a
// window opens given what was saved and the monitors there are now.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/app_config.hpp"

namespace tickwell {

inline constexpr std::string_view kWindowStateFile = ".window-state.json";

// One window as last recorded. Sizes and positions are logical pixels; x and y
// are where the window stood, prev_x and prev_y where it stood before it was
// last maximised or made full screen (its place once restored).
struct WindowState {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int prev_x = 0;
  int prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState, std::less<>>;

// The file's entries. Text that isn't a JSON object gives none at all; an entry
// that lacks a field or has one of the wrong type is left out on its own.
WindowStates parse_window_states(std::string_view text);

// The file's text: one object per label with the ten fields, two-space indented.
std::string window_states_to_text(const WindowStates& states);

// The file: $XDG_CONFIG_HOME (when absolute), else $HOME/.config, then the
// application identifier. None when neither variable helps.
std::optional<std::filesystem::path> window_state_path(const char* xdg_config_home, const char* home);

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const ScreenRect&) const = default;
};

// Where and how a window opens. No position: centred on the screen.
struct WindowPlacement {
  int width = 0;
  int height = 0;
  std::optional<ScreenRect> position{};  // only x and y are used
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;

  bool operator==(const WindowPlacement&) const = default;
};

// Nothing saved: the configured size, centred. Something saved: its size,
// raised to the minimum, at its position unless that lies off every monitor.
WindowPlacement restore_placement(const std::optional<WindowState>& saved, const config::WindowConfig& window,
                                  std::span<const ScreenRect> monitors);

// Fits a placement into the work area of the monitor it opens on (the one
// holding its position, else the first of `work_areas`): no wider or taller
// than that area, and moved so that it lies inside it. The result may be
// smaller than the window's configured minimum when the area is.
WindowPlacement fit_to_work_area(WindowPlacement placement, std::span<const ScreenRect> work_areas);

}  // namespace tickwell
