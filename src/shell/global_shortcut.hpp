// The global-shortcut service on X11: passive key grabs on the root window,
// for each combination also with Caps Lock and Num Lock on.
#pragma once

#include <functional>
#include <vector>

#include "lib/app.hpp"
#include "lib/quick_capture.hpp"

namespace tickwell::shell {

struct GlobalShortcuts {
  struct Grab {
    KeyCombination combination;
    unsigned keycode = 0;
    unsigned modifiers = 0;  // X modifier mask, without the lock keys
  };
  std::vector<Grab> grabs;
  std::function<void(KeyState)> handler = [](KeyState) {};
  bool filter_installed = false;
  bool held_down = false;  // a press seen and its release not yet: later presses are key repeat
};

// The service's operations over `shortcuts`, which must outlive them. On a
// desktop where X grabs can't reach other programs' windows (Wayland), every
// registration fails, so the page sees the shortcut as not active.
ShortcutService make_shortcut_service(GlobalShortcuts& shortcuts);

}  // namespace tickwell::shell
