// The handle every command receives: storage's context and what the shell
// lends the core. No workspace and no other state lives here.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "accelerator.hpp"
#include "tray.hpp"
#include "storage/context.hpp"

namespace tickwell {

// The desktop's global-shortcut service, as the shell lends it. It holds the
// registrations; the core keeps no copy of them.
struct ShortcutService {
  // Fails when the desktop refuses the grab, another program holds the
  // combination, or the desktop has no global shortcuts for us.
  std::function<std::expected<void, std::string>(const KeyCombination&)> register_combination =
      [](const KeyCombination&) -> std::expected<void, std::string> {
    return std::unexpected("global shortcuts are not available");
  };
  std::function<void()> unregister_all = [] {};
  std::function<bool(const KeyCombination&)> is_registered = [](const KeyCombination&) { return false; };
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
};

}  // namespace tickwell
