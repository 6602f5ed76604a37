#include "run.hpp"

#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>

#include "app.hpp"
#include "commands.hpp"
#include "fatal.hpp"
#include "launch_options.hpp"
#include "quick_capture.hpp"
#include "setup.hpp"
#include "shell/shell.hpp"
#include "storage/context.hpp"

namespace tickwell {

int run(int argc, char** argv) {
  shell::Builder builder;

  // Shell services, in this order: the single-instance guard (taken before
  // anything else starts), the external opener, native dialogs, the
  // self-updater, process control, the window-state store and the
  // global-shortcut service. The page reaches the opener through the bridge's
  // permission table; dialogs, updater and process control answer "not
  // available" until they exist.
  builder.second_launch = [](App& app) { app.show_main(); };
  builder.shortcut_pressed = [](App& app, KeyState key) { handle_quick_capture(app, key); };

  // Window-event hook: closing "main" only hides it; the tray brings it back.
  builder.close_requested = [](App& app, std::string_view label) {
    if (label != "main") return false;
    app.hide_main();
    return true;
  };

  // A benchmark measures start-up without the tray and shortcut steps.
  const char* skip = std::getenv("TICKWELL_SKIP_TRAY_AND_SHORTCUT");
  const SetupSteps steps = skip != nullptr && std::string_view(skip) == "1" ? SetupSteps{false, false} : SetupSteps{};
  builder.setup = [steps](App& app) {
    if (auto done = setup_app(app, steps); !done) fatal_error("Failed to setup app: " + done.error());
  };
  builder.dispatch = dispatch_command;

  // The application context (configuration, embedded page, permissions, icon)
  // is built into the executable; making it needs no thread of its own.
  App app{.storage = storage::platform_context()};
  const auto options = parse_launch_options(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
  return shell::run_application(std::move(builder), std::move(app), options, argc, argv);
}

}  // namespace tickwell
