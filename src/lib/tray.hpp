// The tray icon "main-tray" as the core defines it: its menu, its tooltip and
// what its events do. The shell decides how the desktop shows it.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tickwell {

inline constexpr std::string_view kTrayId = "main-tray";
inline constexpr std::string_view kTrayTooltip = "Tickwell";

struct TrayMenuItem {
  std::string id;
  std::string label;
};

enum class TrayButton { left, right, middle };
enum class TrayButtonState { up, down };

struct TrayClick {
  TrayButton button = TrayButton::left;
  TrayButtonState state = TrayButtonState::up;
};

struct TrayDefinition {
  std::string id;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;  // in display order
  std::function<void(std::string_view item_id)> on_menu_item;
  std::function<void(const TrayClick&)> on_click;
};

enum class TrayAction { nothing, show_main, quit };

// "open" shows the main window, "quit" ends the program; other ids do nothing.
TrayAction tray_menu_action(std::string_view item_id);

// Only the left button released over the icon shows the window.
TrayAction tray_click_action(const TrayClick& click);

}  // namespace tickwell
