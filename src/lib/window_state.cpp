/*
 * Converts window states between JSON text and records, finds the file's path, and works out where
 * a window opens. Reading is tolerant: a bad entry is dropped without touching its neighbours.
 * Placement has two stages: restore_placement picks size and position from the saved state, giving
 * up a position that is off screen, and fit_to_work_area then shrinks and shifts the result into
 * one work area. The functions here keep no state and leave file access to their callers.
 */
#include "window_state.hpp"

#include <algorithm>
#include <array>
#include <climits>

#include <nlohmann/json.hpp>

namespace tickwell {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A number written as 1.0 is not an integer to the JSON library and is refused. The range is
// checked before narrowing, so 3000000000 gives nullopt instead of a wrapped int.
std::optional<int> int_field(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
  const auto value = it->get<long long>();
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<bool> bool_field(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// All ten fields or nothing: the struct's defaults never stand in for a missing one.
std::optional<WindowState> read_entry(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto width = int_field(entry, "width");
  const auto height = int_field(entry, "height");
  const auto x = int_field(entry, "x");
  const auto y = int_field(entry, "y");
  const auto prev_x = int_field(entry, "prev_x");
  const auto prev_y = int_field(entry, "prev_y");
  const auto maximized = bool_field(entry, "maximized");
  const auto visible = bool_field(entry, "visible");
  const auto decorated = bool_field(entry, "decorated");
  const auto fullscreen = bool_field(entry, "fullscreen");
  if (!width || !height || !x || !y || !prev_x || !prev_y || !maximized || !visible || !decorated || !fullscreen) {
    return std::nullopt;
  }
  return WindowState{.width = *width,
                     .height = *height,
                     .x = *x,
                     .y = *y,
                     .prev_x = *prev_x,
                     .prev_y = *prev_y,
                     .maximized = *maximized,
                     .visible = *visible,
                     .decorated = *decorated,
                     .fullscreen = *fullscreen};
}

// Enough of the window on a monitor to reach its title bar and drag it back:
// a window that barely touches the screen counts as off it.
constexpr int kVisibleMargin = 48;

// With a 1920x1080 monitor at 0,0, an 800 wide window at x 1872 overlaps it by 48 and passes,
// while at x 1900 the overlap is 20 and it fails. Both directions must pass on the same monitor.
bool on_some_monitor(int x, int y, int width, int height, std::span<const ScreenRect> monitors) {
  return std::ranges::any_of(monitors, [&](const ScreenRect& m) {
    // Computed in long long because saved values may lie anywhere in int's range, where x + width
    // could overflow.
    const long long left = std::max<long long>(x, m.x);
    const long long right = std::min<long long>(static_cast<long long>(x) + width, static_cast<long long>(m.x) + m.width);
    const long long top = std::max<long long>(y, m.y);
    const long long bottom =
        std::min<long long>(static_cast<long long>(y) + height, static_cast<long long>(m.y) + m.height);
    // A window or monitor smaller than the margin needs only its own size to overlap; a size of
    // zero or less never counts as visible.
    const long long need_w = std::min<long long>(kVisibleMargin, std::min(width, m.width));
    const long long need_h = std::min<long long>(kVisibleMargin, std::min(height, m.height));
    return right - left >= need_w && bottom - top >= need_h && need_w > 0 && need_h > 0;
  });
}

}  // namespace

WindowStates parse_window_states(std::string_view text) {
  // With exceptions off, malformed text yields a discarded value, which fails the is_object test
  // below.
  const Json root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  WindowStates states;
  if (!root.is_object()) return states;
  for (const auto& [label, entry] : root.items()) {
    if (auto state = read_entry(entry)) states.emplace(label, *state);
  }
  return states;
}

std::string window_states_to_text(const WindowStates& states) {
  // The ordered type keeps the fields as listed here; labels come in the map's sorted order.
  OrderedJson root = OrderedJson::object();
  for (const auto& [label, s] : states) {
    root[label] = OrderedJson{{"width", s.width},         {"height", s.height},       {"x", s.x},
                              {"y", s.y},                 {"prev_x", s.prev_x},       {"prev_y", s.prev_y},
                              {"maximized", s.maximized}, {"visible", s.visible},     {"decorated", s.decorated},
                              {"fullscreen", s.fullscreen}};
  }
  return root.dump(2) + "\n";
}

std::optional<std::filesystem::path> window_state_path(const char* xdg_config_home, const char* home) {
  std::filesystem::path base;
  // An empty or relative value is not absolute, so it falls through to HOME.
  if (xdg_config_home != nullptr && std::filesystem::path(xdg_config_home).is_absolute()) {
    base = xdg_config_home;
  } else if (home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  return base / config::kIdentity.identifier / kWindowStateFile;
}

WindowPlacement restore_placement(const std::optional<WindowState>& saved, const config::WindowConfig& window,
                                  std::span<const ScreenRect> monitors) {
  if (!saved) return WindowPlacement{.width = window.width, .height = window.height};
  WindowPlacement placement{
      .width = std::max(saved->width, window.min_width),
      .height = std::max(saved->height, window.min_height),
      .maximized = saved->maximized,
      .fullscreen = saved->fullscreen,
      .decorated = saved->decorated,
  };
  // A maximised or full-screen window comes back to where it stood before.
  const bool enlarged = saved->maximized || saved->fullscreen;
  const int x = enlarged ? saved->prev_x : saved->x;
  const int y = enlarged ? saved->prev_y : saved->y;
  // Tested with the raised size, the one the window will really have. When it fails, the position
  // stays empty but the saved size is kept.
  if (on_some_monitor(x, y, placement.width, placement.height, monitors)) {
    placement.position = ScreenRect{.x = x, .y = y};
  }
  return placement;
}

WindowPlacement fit_to_work_area(WindowPlacement placement, std::span<const ScreenRect> work_areas) {
  if (work_areas.empty()) return placement;
  // Stays the choice when there is no position or no area holds it; such a position is then
  // clamped into this first area.
  const ScreenRect* area = &work_areas.front();
  if (placement.position) {
    const auto holds = [&](const ScreenRect& r) {
      // The far edges are exclusive, so x 1920 belongs to the area starting there, not to the one
      // ending there.
      return placement.position->x >= r.x && placement.position->x < r.x + r.width && placement.position->y >= r.y &&
             placement.position->y < r.y + r.height;
    };
    if (const auto it = std::ranges::find_if(work_areas, holds); it != work_areas.end()) area = &*it;
  }
  if (area->width <= 0 || area->height <= 0) return placement;
  // Shrinking comes before the clamps below: it keeps their upper bound from falling under the
  // lower one, which std::clamp doesn't allow. In an area 1920 wide at 0, an 800 wide window at x
  // 1500 has the upper bound 1120 and moves there.
  placement.width = std::min(placement.width, area->width);
  placement.height = std::min(placement.height, area->height);
  if (placement.position) {
    // Pulled back left and up as far as the window overhangs the area's far edges.
    placement.position->x = std::clamp(placement.position->x, area->x, area->x + area->width - placement.width);
    placement.position->y = std::clamp(placement.position->y, area->y, area->y + area->height - placement.height);
  }
  return placement;
}

}  // namespace tickwell
