#include "global_shortcut.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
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

// The key code of the key that XKB names `name` ("FK13"), or 0.
KeyCode keycode_named(Display* xdisplay, std::string_view name) {
  XkbDescPtr keyboard = XkbGetMap(xdisplay, 0, XkbUseCoreKbd);
  if (keyboard == nullptr) return 0;
  if (XkbGetNames(xdisplay, XkbKeyNamesMask, keyboard) != Success) {
    XkbFreeKeyboard(keyboard, 0, True);
    return 0;
  }
  KeyCode found = 0;
  if (keyboard->names != nullptr && keyboard->names->keys != nullptr) {
    for (int code = keyboard->min_key_code; code <= keyboard->max_key_code && found == 0; ++code) {
      const char* key_name = keyboard->names->keys[code].name;
      if (std::string_view(key_name, strnlen(key_name, XkbKeyNameLength)) == name) found = static_cast<KeyCode>(code);
    }
  }
  XkbFreeKeyboard(keyboard, 0, True);
  return found;
}

// The key code to grab for a key symbol. Most layouts give the keys F13 to
// F24 other symbols (XF86Tools, XF86Launch5…), so a function key missing from
// the map is looked up by the key's own XKB name, "FK13" to "FK24": the key
// labelled F13 then works without touching the keyboard map, which is shared
// by every program on the display.
KeyCode keycode_for(Display* xdisplay, const std::string& key, KeySym keysym) {
  if (const KeyCode mapped = XKeysymToKeycode(xdisplay, keysym); mapped != 0) return mapped;
  const bool high_function_key = key.size() == 3 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1])) &&
                                 std::isdigit(static_cast<unsigned char>(key[2])) && key >= "F13";
  if (high_function_key) return keycode_named(xdisplay, "FK" + key.substr(1));
  return 0;
}

std::expected<void, std::string> refuse(GlobalShortcuts& shortcuts, const KeyCombination& combination,
                                        std::string_view reason) {
  shortcuts.refused = combination;
  shortcuts.refused_reason = reason;
  return std::unexpected(std::string(reason));
}

std::expected<void, std::string> grab_combination(GlobalShortcuts& shortcuts, const KeyCombination& combination) {
  GdkDisplay* display = gdk_display_get_default();
  if (std::ranges::any_of(shortcuts.grabs, [&](const auto& g) { return g.combination == combination; })) return {};
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const KeySym keysym = XStringToKeysym(combination.key.c_str());
  const KeyCode keycode = keysym == NoSymbol ? 0 : keycode_for(xdisplay, combination.key, keysym);
  if (keycode == 0) return refuse(shortcuts, combination, kKeyNotOnKeyboard);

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
    return refuse(shortcuts, combination, kShortcutInUse);
  }
  shortcuts.grabs.push_back(grab);
  return {};
}

// X grabs where they reach the desktop; the portal everywhere else (Wayland,
// where X grabs through XWayland never see other programs' keys).
GlobalShortcuts::Way way(GlobalShortcuts& shortcuts) {
  if (shortcuts.way == GlobalShortcuts::Way::not_chosen) {
    shortcuts.way = grabs_reach_the_desktop(gdk_display_get_default()) ? GlobalShortcuts::Way::x11
                                                                      : GlobalShortcuts::Way::portal;
    shortcuts.portal.handler = [&shortcuts](KeyState key) { shortcuts.handler(key); };
  }
  return shortcuts.way;
}

std::expected<void, std::string> register_combination(GlobalShortcuts& shortcuts, const KeyCombination& combination) {
  if (way(shortcuts) == GlobalShortcuts::Way::x11) return grab_combination(shortcuts, combination);
  if (portal_unavailable(shortcuts.portal)) return std::unexpected(std::string(kNoGlobalShortcuts));
  portal_want(shortcuts.portal, combination);
  return {};
}

void unregister_all(GlobalShortcuts& shortcuts) {
  if (way(shortcuts) == GlobalShortcuts::Way::portal) {
    portal_want(shortcuts.portal, std::nullopt);
    return;
  }
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
    for (const auto& grab : shortcuts.grabs) ungrab(display, grab);
  }
  shortcuts.grabs.clear();
  shortcuts.refused.reset();
  shortcuts.held_down = false;
}

bool is_registered(GlobalShortcuts& shortcuts, const KeyCombination& combination) {
  if (way(shortcuts) == GlobalShortcuts::Way::portal) return portal_bound(shortcuts.portal, combination);
  return std::ranges::any_of(shortcuts.grabs, [&](const auto& g) { return g.combination == combination; });
}

std::string problem(GlobalShortcuts& shortcuts, const KeyCombination& combination) {
  if (way(shortcuts) == GlobalShortcuts::Way::portal) return portal_problem(shortcuts.portal, combination);
  return shortcuts.refused == combination ? shortcuts.refused_reason : std::string();
}

}  // namespace

ShortcutService make_shortcut_service(GlobalShortcuts& shortcuts) {
  const auto on_portal = [&shortcuts] { return way(shortcuts) == GlobalShortcuts::Way::portal; };
  return ShortcutService{
      .register_combination = [&shortcuts](const KeyCombination& c) { return register_combination(shortcuts, c); },
      .unregister_all = [&shortcuts] { unregister_all(shortcuts); },
      .is_registered = [&shortcuts](const KeyCombination& c) { return is_registered(shortcuts, c); },
      .problem = [&shortcuts](const KeyCombination& c) { return problem(shortcuts, c); },
      .trigger =
          [&shortcuts, on_portal] {
            if (!on_portal() || shortcuts.portal.trigger.empty()) return std::optional<std::string>();
            return std::optional<std::string>(shortcuts.portal.trigger);
          },
      .can_configure = [&shortcuts, on_portal] { return on_portal() && portal_can_configure(shortcuts.portal); },
      .configure =
          [&shortcuts, on_portal]() -> std::expected<void, std::string> {
            if (!on_portal()) return std::unexpected("the desktop has no settings for this app's shortcuts");
            return portal_configure(shortcuts.portal);
          },
  };
}

}  // namespace tickwell::shell
