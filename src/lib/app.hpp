// The handle every command receives: storage's context and what the shell
// lends the core. No workspace and no other state lives here.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/context.hpp"

namespace tickwell {

struct App {
  storage::Context storage;
  // Brings the main window forward; best effort, never fails.
  std::function<void()> show_main = [] {};
  // Sends an event with its payload to every listener of the page.
  std::function<void(std::string_view event, const nlohmann::json& payload)> emit =
      [](std::string_view, const nlohmann::json&) {};
  // Run in order on the main thread just before the process replaces itself
  // with a newly installed executable (process restart): release whatever the
  // next copy must find free, such as the single-instance name, and save the
  // window state. Register from the setup hook; a hook must not throw.
  std::vector<std::function<void()>> before_restart = {};
};

}  // namespace tickwell
