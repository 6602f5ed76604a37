// What the command line may change about a run.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tickwell {

// The first word that asks for the composer: `tickwell capture`, what a key
// binding set in the desktop's own settings runs.
inline constexpr std::string_view kCaptureCommand = "capture";

struct LaunchOptions {
  // "--automation": a WebDriver may drive the window (tests only).
  bool automation = false;
  // "capture" first: the page opens its composer as soon as it listens.
  bool capture = false;
};

// Unknown arguments are ignored: a later launch hands its arguments over
// without the running copy having to understand them.
LaunchOptions parse_launch_options(std::span<char* const> arguments);

// True for an option that the window itself takes.
bool is_launch_option(std::string_view argument);

// A later launch's argument list (its program name first) asks for the
// composer rather than only the window.
bool asks_for_capture(const std::vector<std::string>& arguments);

}  // namespace tickwell
