// The desktop's global-shortcut portal (org.freedesktop.portal.GlobalShortcuts),
// the way to a system-wide shortcut where X grabs can't reach other programs'
// windows (Wayland). Everything here is asynchronous on the main loop: the
// desktop may ask its user before it binds anything.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <gio/gio.h>

#include "handle.hpp"
#include "lib/accelerator.hpp"
#include "lib/quick_capture.hpp"

namespace tickwell::shell {

struct ShortcutPortal {
  enum class Probe { not_yet, asking, present, absent };

  GObjectPtr<GDBusConnection> bus;  // taken at the first use; none without a session bus
  GObjectPtr<GCancellable> cancellable = adopt(g_cancellable_new());
  Probe probe = Probe::not_yet;
  guint32 version = 0;               // of the portal's interface; 2 adds ConfigureShortcuts
  std::string session;               // the session's object path; empty without one
  bool session_refused = false;      // the desktop would not open a session
  bool busy = false;                 // a CreateSession or BindShortcuts awaits its answer
  std::optional<KeyCombination> wanted;    // what should be bound; none: no session wanted
  std::optional<KeyCombination> asking;    // what the outstanding bind asks for
  std::optional<KeyCombination> bound;     // what the desktop has bound
  std::optional<KeyCombination> declined;  // what it last refused to bind
  std::string trigger;                     // the desktop's description of the bound trigger
  guint settle_source = 0;
  guint response_subscription = 0;
  guint activated_subscription = 0;
  guint deactivated_subscription = 0;
  guint closed_subscription = 0;
  unsigned next_token = 1;
  std::function<void(KeyState)> handler = [](KeyState) {};

  ShortcutPortal() = default;
  ShortcutPortal(const ShortcutPortal&) = delete;
  ShortcutPortal& operator=(const ShortcutPortal&) = delete;
  // Closes the session and stops every callback that could still arrive.
  ~ShortcutPortal();
};

// Asks for `combination` to be bound (none: close the session). The work
// happens on the main loop, so a let-go and a new wish in one command rebind
// within the same session.
void portal_want(ShortcutPortal& portal, std::optional<KeyCombination> combination);

// True once the portal is known to be missing, or it refused a session.
bool portal_unavailable(const ShortcutPortal& portal);

bool portal_bound(const ShortcutPortal& portal, const KeyCombination& combination);

// A reason code of quick_capture.hpp, or empty when nothing was asked for it.
std::string portal_problem(const ShortcutPortal& portal, const KeyCombination& combination);

// ConfigureShortcuts exists from the interface's version 2, and needs a session.
bool portal_can_configure(const ShortcutPortal& portal);
std::expected<void, std::string> portal_configure(ShortcutPortal& portal);

}  // namespace tickwell::shell
