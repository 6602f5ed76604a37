/*
 * Maps tray events to a TrayAction without carrying it out; the tray's handlers do that. Unknown
 * menu ids and button presses come out as nothing.
 */
#include "tray.hpp"

namespace tickwell {

TrayAction tray_menu_action(std::string_view item_id) {
  if (item_id == "open") return TrayAction::show_main;
  if (item_id == "quit") return TrayAction::quit;
  return TrayAction::nothing;
}

TrayAction tray_click_action(const TrayClick& click) {
  return click.button == TrayButton::left && click.state == TrayButtonState::up ? TrayAction::show_main
                                                                                : TrayAction::nothing;
}

}  // namespace tickwell
