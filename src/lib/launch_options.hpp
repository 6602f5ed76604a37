// What the command line may change about a run.
#pragma once

#include <span>

namespace tickwell {

struct LaunchOptions {
  // "--automation": a WebDriver may drive the window (tests only).
  bool automation = false;
};

// Unknown arguments are ignored: a later launch hands its arguments over
// without the running copy having to understand them.
LaunchOptions parse_launch_options(std::span<char* const> arguments);

}  // namespace tickwell
