#include "setup.hpp"

#include "quick_capture.hpp"
#include "sync_watch.hpp"
#include "tray.hpp"

namespace tickwell {
namespace {

TrayDefinition main_tray(App& app) {
  auto act = [&app](TrayAction action) {
    if (action == TrayAction::show_main) app.show_main();
    if (action == TrayAction::quit) app.exit(0);
  };
  return TrayDefinition{
      .id = std::string(kTrayId),
      .tooltip = std::string(kTrayTooltip),
      .menu = {{.id = "open", .label = "Open"}, {.id = "quit", .label = "Quit"}},
      .on_menu_item = [act](std::string_view id) { act(tray_menu_action(id)); },
      .on_click = [act](const TrayClick& click) { act(tray_click_action(click)); },
  };
}

}  // namespace

std::expected<void, std::string> setup_app(App& app, const SetupSteps& steps) {
  // Step 1: the stored quick-capture shortcut. Its failures never stop start-up.
  if (steps.shortcut) register_stored_shortcut(app);
  // The sync folder, when changes from other devices come in without a click.
  watch_sync_folder(app);
  // Step 2: the tray icon and its menu; a failure here ends start-up.
  if (steps.tray) {
    if (auto made = app.create_tray(main_tray(app)); !made) return made;
  }
  return {};
}

}  // namespace tickwell
