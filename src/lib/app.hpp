// The handle every command receives: storage's context and what the shell
// lends the core. No workspace and no other state lives here.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "accelerator.hpp"
#include "tray.hpp"
#include "storage/context.hpp"

namespace tickwell {

// The desktop's global-shortcut service, as the shell lends it. It holds the
// registrations; the core keeps no copy of them. Failures are reason codes
// (see quick_capture.hpp) that the page turns into its own sentences.
struct ShortcutService {
  // Fails when another program holds the combination, the keyboard has no
  // such key, or the desktop has no global shortcuts for us. Success may
  // still leave the combination waiting for the desktop to bind it.
  std::function<std::expected<void, std::string>(const KeyCombination&)> register_combination =
      [](const KeyCombination&) -> std::expected<void, std::string> { return std::unexpected("no_global_shortcuts"); };
  std::function<void()> unregister_all = [] {};
  std::function<bool(const KeyCombination&)> is_registered = [](const KeyCombination&) { return false; };
  // Why the combination is not registered right now, as a reason code; empty
  // when the service tried nothing for it since the last unregister_all.
  std::function<std::string(const KeyCombination&)> problem = [](const KeyCombination&) {
    return std::string("no_global_shortcuts");
  };
  // The trigger the desktop reports for the bound shortcut ("Ctrl+Alt+T"), if it reports one.
  std::function<std::optional<std::string>()> trigger = [] { return std::optional<std::string>(); };
  // Whether the desktop can show its own settings for our shortcut, and showing them.
  std::function<bool()> can_configure = [] { return false; };
  std::function<std::expected<void, std::string>()> configure = []() -> std::expected<void, std::string> {
    return std::unexpected("the desktop has no settings for this app's shortcuts");
  };
};

struct App {
  storage::Context storage;
  // Brings the main window forward; best effort, never fails.
  std::function<void()> show_main = [] {};
  // Hides the main window without closing it; its page stays loaded.
  std::function<void()> hide_main = [] {};
  // Sends an event with its payload to every listener of the page.
  std::function<void(std::string_view event, const nlohmann::json& payload)> emit =
      [](std::string_view, const nlohmann::json&) {};
  ShortcutService shortcuts{};
  // Watches one folder for changes to its files, replacing any earlier watch;
  // an empty path stops watching; callable from any thread. `on_change` runs
  // with the storage commands, in turn, once changes have settled for a moment.
  std::function<void(const std::string& folder, std::function<void()> on_change)> watch_folder =
      [](const std::string&, std::function<void()>) {};
  // Ends the event loop; the process then exits with the status.
  std::function<void(int status)> exit = [](int) {};
  // Puts the icon in the desktop's tray for the rest of the run.
  std::function<std::expected<void, std::string>(TrayDefinition)> create_tray =
      [](TrayDefinition) -> std::expected<void, std::string> { return std::unexpected("no tray in this shell"); };
  // Run in order on the main thread just before the process replaces itself
  // with a newly installed executable (process restart): release whatever the
  // next copy must find free, such as the single-instance name, and save the
  // window state. Register from the setup hook; a hook must not throw.
  std::vector<std::function<void()>> before_restart = {};
  // A stored change left the sync snapshot due. The shell's storage worker
  // refreshes it a little later, at most once every few seconds; empty, the
  // command refreshes it at once.
  std::function<void()> snapshot_due = {};
  // The clock the reminder scheduler reads, in epoch seconds; tests under
  // automation may shift it.
  storage::Clock reminder_clock = storage::system_clock_seconds;
  // Something that can move reminders changed (tasks stored, reminder
  // settings): called on the thread that changed it, after the change; the
  // shell looks at the reminders again and re-arms its timer. Empty: nothing.
  std::function<void()> reminders_changed = {};
  // Whether the desktop has a notification service on the session bus. Any thread.
  std::function<bool()> notifications_available = [] { return false; };
};

}  // namespace tickwell
