#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bridge_channel.hpp"
#include "config/app_config.hpp"
#include "desktop_opener.hpp"
#include "lib/fatal.hpp"
#include "main_window.hpp"
#include "page_files.hpp"
#include "shell.hpp"
#include "shell_state.hpp"
#include "update_services.hpp"
#include "web_context.hpp"

namespace tickwell::shell {
namespace {

gboolean on_loop_ready(gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  create_main_window(state);
  state.builder.setup(state.app);
  return G_SOURCE_REMOVE;
}

}  // namespace

int run_application(Builder builder, App app, LaunchOptions options, int& argc, char**& argv) {
  // Taken before GTK edits the command line, for a restart into an update.
  std::vector<std::string> arguments(argv, argv + argc);
  std::error_code no_link;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", no_link);

  const std::string program(config::kIdentity.executable);
  const std::string product(config::kIdentity.product_name);
  g_set_prgname(program.c_str());
  g_set_application_name(product.c_str());
  if (!gtk_init_check(&argc, &argv)) fatal_error("Tickwell could not start: no display to show its window on");

  ShellState state;
  state.builder = std::move(builder);
  state.app = std::move(app);
  state.options = options;
  state.executable = std::move(executable);
  state.arguments = std::move(arguments);
  state.app.show_main = [&state] { show_main(state); };
  state.app.emit = [&state](std::string_view event, const nlohmann::json& payload) {
    emit_event(state, std::string(event), payload);
  };
  state.services.open_address = open_with_default_program;
  register_update_services(state);

  register_embedded_files();
  set_default_window_icon();
  state.web_context = make_web_context(state);

  g_idle_add_full(G_PRIORITY_DEFAULT, on_loop_ready, &state, nullptr);
  gtk_main();

  if (state.main_window != nullptr) gtk_widget_destroy(GTK_WIDGET(state.main_window));
  return state.exit_status;
}

}  // namespace tickwell::shell
