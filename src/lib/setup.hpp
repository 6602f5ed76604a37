// The setup hook: what runs once the window exists and the loop is ready.
#pragma once

#include <expected>
#include <string>

#include "app.hpp"

namespace tickwell {

// Which of the hook's steps run. Both always do in the program; a benchmark
// leaves them out to measure what they cost.
struct SetupSteps {
  bool shortcut = true;
  bool tray = true;
};

// A failure here aborts start-up (see run()).
std::expected<void, std::string> setup_app(App& app, const SetupSteps& steps = {});

}  // namespace tickwell
