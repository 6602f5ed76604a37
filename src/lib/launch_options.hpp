// What the command line may change about a run.
#pragma once

#include <span>
#include <string_view>

namespace tickwell {

struct LaunchOptions {
  // "--automation": a WebDriver may drive the window (tests only).
  bool automation = false;
};

// Unknown arguments are ignored: a later launch hands its arguments over
// without the running copy having to understand them.
LaunchOptions parse_launch_options(std::span<char* const> arguments);

// True for an option that the window itself takes; a command line made of
// these alone starts the app rather than a command.
bool is_launch_option(std::string_view argument);

}  // namespace tickwell
