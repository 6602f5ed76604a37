#include "setup.hpp"

namespace tickwell {

std::expected<void, std::string> setup_app(App& /*app*/) {
  // Step 1: register the stored quick-capture shortcut. Its failures never stop
  // start-up. Nothing to register until the global-shortcut service exists.

  // Step 2: build the tray menu and icon; a failure there ends start-up. The
  // program has no tray yet.

  return {};
}

}  // namespace tickwell
