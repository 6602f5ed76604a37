#include "run.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app.hpp"
#include "commands.hpp"
#include "fatal.hpp"
#include "launch_options.hpp"
#include "quick_capture.hpp"
#include "reminders.hpp"
#include "setup.hpp"
#include "storage_worker.hpp"
#include "shell/shell.hpp"
#include "storage/context.hpp"

namespace tickwell {

int run(int argc, char** argv) {
  keep_freed_heap_small();
  shell::Builder builder;

  // Shell services, in this order: the single-instance guard (taken before
  // anything else starts), the external opener, native dialogs, the
  // self-updater, process control, the window-state store and the
  // global-shortcut service. The page reaches the opener through the bridge's
  // permission table; dialogs, updater and process control answer "not
  // available" until they exist.
  // A later launch brings the window forward; `tickwell capture` also opens
  // the composer, exactly as the shortcut does.
  builder.second_launch = [](App& app, const std::vector<std::string>& arguments) {
    if (asks_for_capture(arguments)) {
      handle_quick_capture(app, KeyState::pressed);
    } else {
      app.show_main();
    }
  };
  builder.shortcut_pressed = [](App& app, KeyState key) { handle_quick_capture(app, key); };

  // Window-event hook: closing "main" only hides it; the tray brings it back.
  builder.close_requested = [](App& app, std::string_view label) {
    if (label != "main") return false;
    app.hide_main();
    return true;
  };

  // For the start-up benchmark only: "skip" leaves the tray and shortcut
  // steps out, "time" prints how long the setup hook took.
  const char* bench = std::getenv("TICKWELL_BENCH_SETUP");
  const std::string_view bench_mode = bench != nullptr ? bench : "";
  const SetupSteps steps = bench_mode == "skip" ? SetupSteps{false, false} : SetupSteps{};
  builder.setup = [steps, print_time = bench_mode == "time"](App& app) {
    const auto start = std::chrono::steady_clock::now();
    if (auto done = setup_app(app, steps); !done) fatal_error("Failed to setup app: " + done.error());
    if (print_time) {
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      std::fprintf(stderr, "Tickwell setup hook: %.2f ms\n", took.count());
    }
  };
  builder.dispatch = dispatch_command_text;

  // The application context (configuration, embedded page, permissions, icon)
  // is built into the executable; making it needs no thread of its own.
  App app{.storage = storage::platform_context()};
  const auto options = parse_launch_options(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
  // Tests move the reminder clock instead of waiting for real minutes; only a
  // run under a WebDriver listens to them.
  if (const char* shift = std::getenv("TICKWELL_TEST_CLOCK_FILE"); options.automation && shift != nullptr) {
    app.reminder_clock = shifted_reminder_clock(shift);
  }
  return shell::run_application(std::move(builder), std::move(app), options, argc, argv);
}

}  // namespace tickwell
