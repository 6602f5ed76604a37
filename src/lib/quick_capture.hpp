// The quick-capture shortcut: its stored setting, its registration at start,
// the two commands of the settings panel and the handler that runs when the
// combination is pressed.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app.hpp"

namespace tickwell {

inline constexpr std::string_view kQuickCaptureSetting = "quick_capture_shortcut";
inline constexpr std::string_view kDefaultQuickCaptureAccelerator = "CommandOrControl+Shift+K";
inline constexpr std::string_view kQuickCaptureEvent = "quick-capture";
inline constexpr std::string_view kInvalidShortcut = "invalid_shortcut";
inline constexpr std::string_view kShortcutInUse = "shortcut_in_use";

// Why an accelerator is not active. Only kShortcutInUse blames another
// program, and only an X server's refusal of the grab gives it.
inline constexpr std::string_view kKeyNotOnKeyboard = "key_not_on_keyboard";
inline constexpr std::string_view kNoGlobalShortcuts = "no_global_shortcuts";  // the desktop offers no way
inline constexpr std::string_view kShortcutPending = "pending";     // the desktop has not answered yet
inline constexpr std::string_view kShortcutDeclined = "declined";   // the desktop (or its user) said no
inline constexpr std::string_view kNotRegistered = "not_registered";  // nothing tried since it was let go

struct QuickCaptureState {
  std::optional<std::string> accelerator;  // none: turned off
  bool active = false;  // registered by this program right now
  std::optional<std::string> reason;   // why not active; none when active or turned off
  std::optional<std::string> trigger;  // what the desktop says the shortcut is, when it says
  bool can_configure = false;          // the desktop can show its own settings for it
};

// {"accelerator", "active", "reason", "trigger", "canConfigure"}, keys in that order.
nlohmann::ordered_json to_json(const QuickCaptureState& state);

// The accelerator in effect: the stored text, the default when nothing can be
// read, none when the stored text is empty (turned off).
std::optional<std::string> effective_accelerator(const App& app);

// Start-up: registers the stored accelerator. Every failure is silent and
// shows later only as "active" false.
void register_stored_shortcut(const App& app);

QuickCaptureState get_quick_capture_state(const App& app);

// Unregisters everything first; none or empty text turns the shortcut off.
// Fails with "invalid_shortcut", the service's reason code or the storage's
// error text; nothing is stored then.
std::expected<void, std::string> set_quick_capture_accelerator(const App& app,
                                                               const std::optional<std::string>& accelerator);

// Asks the desktop to show its own settings for the shortcut.
std::expected<void, std::string> configure_quick_capture(const App& app);

enum class KeyState { pressed, released };

// The global-shortcut service's handler: on a press, brings the main window
// forward and tells the page to open its composer. A release does nothing.
void handle_quick_capture(const App& app, KeyState state);

}  // namespace tickwell
