#include "global_shortcut.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace tickwell::shell {
namespace {

constexpr unsigned kRelevantModifiers = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

// A Wayland session lets X programs grab keys only among X windows: the
// shortcut would not fire while any other program has the focus.
bool grabs_reach_the_desktop(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  const char* session = std::getenv("XDG_SESSION_TYPE");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(session != nullptr && std::string(session) == "wayland") && !(wayland != nullptr && *wayland != '\0');
}

unsigned x_modifiers(std::uint8_t modifiers) {
  unsigned mask = 0;
  if (modifiers & kModControl) mask |= ControlMask;
  if (modifiers & kModShift) mask |= ShiftMask;
  if (modifiers & kModAlt) mask |= Mod1Mask;
  if (modifiers & kModSuper) mask |= Mod4Mask;
  return mask;
}

// The same combination with the lock keys in every state, since X compares
// the full modifier state.
std::array<unsigned, 4> lock_variants(Display* xdisplay) {
  unsigned num_lock = XkbKeysymToModifiers(xdisplay, XK_Num_Lock);
  if (num_lock == 0) num_lock = Mod2Mask;
  return {0u, LockMask, num_lock, LockMask | num_lock};
}

void ungrab(GdkDisplay* display, const GlobalShortcuts::Grab& grab) {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Window root = DefaultRootWindow(xdisplay);
  gdk_x11_display_error_trap_push(display);
  for (const unsigned lock : lock_variants(xdisplay)) XUngrabKey(xdisplay, static_cast<int>(grab.keycode), grab.modifiers | lock, root);
  gdk_x11_display_error_trap_pop_ignored(display);
}

GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent* /*event*/, gpointer data) {
  auto& shortcuts = *static_cast<GlobalShortcuts*>(data);
  const auto* xevent = static_cast<XEvent*>(native);
  if (xevent->type != KeyPress && xevent->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const XKeyEvent& key = xevent->xkey;
  const bool ours = std::ranges::any_of(shortcuts.grabs, [&](const GlobalShortcuts::Grab& grab) {
    return grab.keycode == key.keycode && grab.modifiers == (key.state & kRelevantModifiers);
  });
  // A release may come with the modifiers already let go.
  const bool our_release = xevent->type == KeyRelease && shortcuts.held_down &&
                           std::ranges::any_of(shortcuts.grabs, [&](const auto& g) { return g.keycode == key.keycode; });
  if (!ours && !our_release) return GDK_FILTER_CONTINUE;
  if (xevent->type == KeyPress) {
    if (shortcuts.held_down) return GDK_FILTER_REMOVE;  // key repeat
    shortcuts.held_down = true;
    shortcuts.handler(KeyState::pressed);
  } else {
    shortcuts.held_down = false;
    shortcuts.handler(KeyState::released);
  }
  return GDK_FILTER_REMOVE;
}

std::expected<void, std::string> register_combination(GlobalShortcuts& shortcuts, const KeyCombination& combination) {
  GdkDisplay* display = gdk_display_get_default();
  if (!grabs_reach_the_desktop(display)) {
    return std::unexpected("global shortcuts are not available on this desktop (Wayland)");
  }
  if (std::ranges::any_of(shortcuts.grabs, [&](const auto& g) { return g.combination == combination; })) return {};
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const KeySym keysym = XStringToKeysym(combination.key.c_str());
  if (keysym == NoSymbol) return std::unexpected("no key named " + combination.key);
  const KeyCode keycode = XKeysymToKeycode(xdisplay, keysym);
  if (keycode == 0) return std::unexpected("the keyboard has no key " + combination.key);

  if (!shortcuts.filter_installed) {
    // Key repeat then sends presses without releases in between.
    XkbSetDetectableAutoRepeat(xdisplay, True, nullptr);
    gdk_window_add_filter(gdk_get_default_root_window(), on_root_event, &shortcuts);
    shortcuts.filter_installed = true;
  }

  const GlobalShortcuts::Grab grab{.combination = combination, .keycode = keycode, .modifiers = x_modifiers(combination.modifiers)};
  const Window root = DefaultRootWindow(xdisplay);
  // Another client's grab of the same keys answers BadAccess: trapped here,
  // never fatal.
  gdk_x11_display_error_trap_push(display);
  for (const unsigned lock : lock_variants(xdisplay)) {
    XGrabKey(xdisplay, keycode, grab.modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
  }
  const int error = gdk_x11_display_error_trap_pop(display);
  if (error != 0) {
    ungrab(display, grab);  // the variants that did succeed
    return std::unexpected("the key combination is held by another program");
  }
  shortcuts.grabs.push_back(grab);
  return {};
}

void unregister_all(GlobalShortcuts& shortcuts) {
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
    for (const auto& grab : shortcuts.grabs) ungrab(display, grab);
  }
  shortcuts.grabs.clear();
  shortcuts.held_down = false;
}

}  // namespace

ShortcutService make_shortcut_service(GlobalShortcuts& shortcuts) {
  return ShortcutService{
      .register_combination = [&shortcuts](const KeyCombination& c) { return register_combination(shortcuts, c); },
      .unregister_all = [&shortcuts] { unregister_all(shortcuts); },
      .is_registered =
          [&shortcuts](const KeyCombination& c) {
            return std::ranges::any_of(shortcuts.grabs, [&](const auto& g) { return g.combination == c; });
          },
  };
}

}  // namespace tickwell::shell
