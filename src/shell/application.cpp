#include <cstdlib>
#include <string>
#include <utility>

#include "automation.hpp"
#include "bridge_channel.hpp"
#include "config/app_config.hpp"
#include "desktop_opener.hpp"
#include "lib/fatal.hpp"
#include "main_window.hpp"
#include "page_files.hpp"
#include "shell.hpp"
#include "shell_state.hpp"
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
  const std::string program(config::kIdentity.executable);
  const std::string product(config::kIdentity.product_name);
  g_set_prgname(program.c_str());
  g_set_application_name(product.c_str());
  if (!gtk_init_check(&argc, &argv)) fatal_error("Tickwell could not start: no display to show its window on");

  ShellState state;
  state.builder = std::move(builder);
  state.app = std::move(app);
  state.options = options;
  state.app.show_main = [&state] { show_main(state); };
  state.app.emit = [&state](std::string_view event, const nlohmann::json& payload) {
    emit_event(state, std::string(event), payload);
  };
  // Under a WebDriver nothing is launched: the address is written down instead.
  state.services.open_address = options.automation ? record_opened_address : open_with_default_program;

  register_embedded_files();
  set_default_window_icon();
  state.web_context = make_web_context(state);

  g_idle_add_full(G_PRIORITY_DEFAULT, on_loop_ready, &state, nullptr);
  gtk_main();

  if (state.main_window != nullptr) gtk_widget_destroy(GTK_WIDGET(state.main_window));
  return EXIT_SUCCESS;
}

}  // namespace tickwell::shell
