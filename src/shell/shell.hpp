// The window shell as the core sees it: a builder of hooks in, an exit status
// out. No toolkit header passes through here.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/app.hpp"
#include "lib/commands.hpp"
#include "lib/launch_options.hpp"
#include "lib/quick_capture.hpp"

namespace tickwell::shell {

struct Builder {
  // Runs once, on the main thread, after the main window has been created.
  std::function<void(App&)> setup = [](App&) {};
  // Answers one of the page's commands with the bridge's answer text, on the
  // storage worker (or, for commands that need the window system, on the
  // main thread in their turn).
  std::function<std::string(const App&, std::string_view name, const nlohmann::json& args)> dispatch;
  // Asked when the user tries to close a window: true keeps the window (the
  // hook has dealt with it). Empty: the window closes, and with "main" the
  // program ends.
  std::function<bool(App&, std::string_view label)> close_requested;
  // The single-instance callback: a later launch handed over to this copy,
  // with its argument list. Empty: no guard, every launch runs.
  std::function<void(App&, const std::vector<std::string>& arguments)> second_launch;
  // The global-shortcut service's one handler, told press or release.
  std::function<void(App&, KeyState)> shortcut_pressed;
};

// Takes the single-instance guard first (a later launch hands over and ends
// here, before any toolkit starts), then creates the event loop, the main
// window with its page, and runs until the program ends. GTK takes its own
// options out of argc/argv.
int run_application(Builder builder, App app, LaunchOptions options, int& argc, char**& argv);

}  // namespace tickwell::shell
