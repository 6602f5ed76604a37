// The global-shortcut service: passive key grabs on the X11 root window (for
// each combination also with Caps Lock and Num Lock on) where those reach the
// whole desktop, else the desktop's global-shortcut portal.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/app.hpp"
#include "lib/quick_capture.hpp"
#include "shortcut_portal.hpp"

namespace tickwell::shell {

struct GlobalShortcuts {
  struct Grab {
    KeyCombination combination;
    unsigned keycode = 0;
    unsigned modifiers = 0;  // X modifier mask, without the lock keys
  };
  enum class Way { not_chosen, x11, portal };

  Way way = Way::not_chosen;  // chosen at the first use, once the display is open
  std::vector<Grab> grabs;
  // The last combination X refused, with the reason code; cleared on unregister.
  std::optional<KeyCombination> refused;
  std::string refused_reason;
  ShortcutPortal portal;
  std::function<void(KeyState)> handler = [](KeyState) {};
  bool filter_installed = false;
  bool held_down = false;  // a press seen and its release not yet: later presses are key repeat
};

// The service's operations over `shortcuts`, which must outlive them.
ShortcutService make_shortcut_service(GlobalShortcuts& shortcuts);

}  // namespace tickwell::shell
