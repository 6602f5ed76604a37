// The setup hook: what runs once the window exists and the loop is ready.
#pragma once

#include <expected>
#include <string>

#include "app.hpp"

namespace tickwell {

// A failure here aborts start-up (see run()).
std::expected<void, std::string> setup_app(App& app);

}  // namespace tickwell
