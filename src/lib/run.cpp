#include "run.hpp"

#include <span>
#include <utility>

#include "app.hpp"
#include "commands.hpp"
#include "fatal.hpp"
#include "launch_options.hpp"
#include "setup.hpp"
#include "shell/shell.hpp"
#include "storage/context.hpp"

namespace tickwell {

int run(int argc, char** argv) {
  shell::Builder builder;

  // Shell services, registered in this order once they exist: the
  // single-instance guard, the external opener, native dialogs, the
  // self-updater, process control, the window-state store and the
  // global-shortcut service. Today the page reaches the opener through the
  // bridge's permission table; the others answer "not available".

  // Window-event hook: none yet, so closing "main" ends the program.

  builder.setup = [](App& app) {
    if (auto done = setup_app(app); !done) fatal_error("Failed to setup app: " + done.error());
  };
  builder.dispatch = dispatch_command;

  // The application context (configuration, embedded page, permissions, icon)
  // is built into the executable; making it needs no thread of its own.
  App app{.storage = storage::platform_context()};
  const auto options = parse_launch_options(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
  return shell::run_application(std::move(builder), std::move(app), options, argc, argv);
}

}  // namespace tickwell
