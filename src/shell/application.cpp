#include <glib-unix.h>
#include <malloc.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "automation.hpp"
#include "bridge_channel.hpp"
#include "config/app_config.hpp"
#include "desktop_opener.hpp"
#include "dialog_services.hpp"
#include "lib/fatal.hpp"
#include "main_thread.hpp"
#include "main_window.hpp"
#include "page_files.hpp"
#include "reminder_service.hpp"
#include "shell.hpp"
#include "shell_state.hpp"
#include "storage/snapshot_refresh.hpp"
#include "single_instance.hpp"
#include "update_services.hpp"
#include "web_context.hpp"

namespace tickwell::shell {
namespace {

// How long the sync snapshot waits after a change, at most, and so how often
// a stream of changes rewrites it.
constexpr std::chrono::milliseconds kSnapshotDelay{3000};

gboolean on_loop_ready(gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  create_main_window(state);
  state.builder.setup(state.app);
  // The setup hook has made the run's first use of the database; from here
  // on storage belongs to the worker. A snapshot that a crash left due is
  // written now.
  if (state.storage_worker) state.storage_worker->schedule_duty(std::chrono::milliseconds(0));
  // Reminders that fell due while the program was not running, and the timer
  // for the next one.
  look_at_reminders(state);
  return G_SOURCE_REMOVE;
}

// SIGTERM and SIGINT end the program as the tray's "Quit" does: the main loop
// returns, and the storage worker finishes its queue and writes a due
// snapshot before the process ends. GLib delivers them on the main loop, so
// the handler may do anything a callback may.
gboolean on_quit_signal(gpointer data) {
  static_cast<App*>(data)->exit(EXIT_SUCCESS);
  return G_SOURCE_CONTINUE;
}

// Removes the signal sources when the run ends; the state they point at ends with it.
struct QuitSignals {
  guint terminate = 0;
  guint interrupt = 0;
  explicit QuitSignals(App& app)
      : terminate(g_unix_signal_add(SIGTERM, on_quit_signal, &app)),
        interrupt(g_unix_signal_add(SIGINT, on_quit_signal, &app)) {}
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;
  ~QuitSignals() {
    g_source_remove(terminate);
    g_source_remove(interrupt);
  }
};

}  // namespace

int run_application(Builder builder, App app, LaunchOptions options, int& argc, char**& argv) {
  InstanceGuard guard;
  if (builder.second_launch) {
    switch (take_single_instance(guard, argc, argv)) {
      case InstanceRole::handed_over: return EXIT_SUCCESS;
      case InstanceRole::failed: return EXIT_FAILURE;
      case InstanceRole::first: break;
    }
  }

  // Taken before GTK edits the command line, for a restart into an update.
  std::vector<std::string> arguments(argv, argv + argc);
  std::error_code no_link;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", no_link);

  const std::string program(config::kIdentity.executable);
  const std::string product(config::kIdentity.product_name);
  g_set_prgname(program.c_str());
  g_set_application_name(product.c_str());
  if (!gtk_init_check(&argc, &argv)) fatal_error("Tickwell could not start: no display to show its window on");
  // WM_CLASS "tickwell", "tickwell": the desktop entry's StartupWMClass.
  gdk_set_program_class(program.c_str());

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
  state.app.hide_main = [&state] { hide_main(state); };
  state.app.watch_folder = [&state](const std::string& folder, std::function<void()> on_change) {
    // Asked for from the storage worker too: the monitor lives on the main
    // loop, and what it reports reads storage, so that goes to the worker,
    // in turn with the page's commands.
    std::function<void()> report;
    if (on_change) {
      report = [&state, on_change = std::move(on_change)] {
        if (!state.storage_worker) return on_change();
        state.storage_worker->submit(
            [on_change] {
              on_change();
              return std::string();
            },
            [](std::string) {}, false);
      };
    }
    post_to_main([&state, folder, report = std::move(report)] {
      watch_folder(state.sync_folder_watch, folder, report);
    });
  };
  state.app.exit = [&state](int status) {
    state.exit_status = status;
    post_to_main([] {
      if (gtk_main_level() > 0) gtk_main_quit();
    });
  };
  state.app.shortcuts = make_shortcut_service(state.shortcuts);
  state.shortcuts.handler = [&state](KeyState key) {
    if (state.builder.shortcut_pressed) state.builder.shortcut_pressed(state.app, key);
  };
  state.app.create_tray = [&state](TrayDefinition definition) -> std::expected<void, std::string> {
    auto tray = create_tray(std::move(definition));
    if (!tray) return std::unexpected(tray.error());
    state.tray = std::move(*tray);
    return {};
  };
  guard.on_second_launch = [&state](std::vector<std::string> arguments) {
    if (state.builder.second_launch) state.builder.second_launch(state.app, arguments);
  };
  // A quick capture pressed before the page listens (while it starts or
  // reloads) opens the composer once it does.
  state.services.listeners.wait_for_listener.insert(std::string(kQuickCaptureEvent));
  // `tickwell capture` with no copy running: the page opens its composer as
  // soon as it listens for the event.
  if (options.capture) hold_until_listened(state.services.listeners, std::string(kQuickCaptureEvent));
  // A restart into an update: keep the window where it is, and leave the
  // single-instance name free for the new copy.
  state.app.before_restart.push_back([&state] {
    if (state.main_window != nullptr) save_window_state(state.window_state, state.main_window, config::kMainWindow.label);
  });
  state.app.before_restart.push_back([&guard] { release_single_instance(guard); });
  // Under a WebDriver nothing is launched: the address is written down instead.
  state.services.open_address = options.automation ? record_opened_address : open_with_default_program;
  // Storage runs on its own thread, in the order the page asked; the sync
  // snapshot follows a stream of changes at most once every few seconds.
  state.storage_worker = std::make_unique<StorageWorker>(StorageWorkerHooks{
      .post_to_main = [](std::function<void()> task) { post_to_main(std::move(task)); },
      .deferred_duty = [&state] { storage::refresh_pending_snapshot(state.app.storage); },
      .after_large_command = [] { malloc_trim(0); },
  });
  state.app.snapshot_due = [&state] { state.storage_worker->schedule_duty(kSnapshotDelay); };
  install_reminders(state);
  // A restart replaces the process: what is queued is stored first.
  state.app.before_restart.push_back([&state] { state.storage_worker->stop(); });
  register_update_services(state);
  register_dialog_services(state);

  register_embedded_files();
  set_default_window_icon();
  state.web_context = make_web_context(state);

  g_idle_add_full(G_PRIORITY_DEFAULT, on_loop_ready, &state, nullptr);
  const QuitSignals quit_signals(state.app);
  gtk_main();
  // Every queued command is stored, and a due snapshot written, before the end.
  state.storage_worker->stop();
  // The guard outlives the state: a late call must not reach it.
  guard.on_second_launch = [](std::vector<std::string>) {};

  if (state.main_window != nullptr) {
    save_window_state(state.window_state, state.main_window, config::kMainWindow.label);
    gtk_widget_destroy(GTK_WIDGET(state.main_window));
  }
  state.tray.reset();
  return state.exit_status;
}

}  // namespace tickwell::shell
