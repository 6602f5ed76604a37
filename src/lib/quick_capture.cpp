/*
 * Keeps a stored accelerator text and the desktop's shortcut registration in step. The stored text
 * is the starting point: it is resolved to an accelerator, parsed into a combination, and that
 * combination is registered or looked up. Nothing is cached here, so each state query reads the
 * store and asks the shortcut service again. A key press ends as an event to the page, sent after
 * the main window is shown.
 */
#include "quick_capture.hpp"

#include "storage/database.hpp"
#include "storage/metadata.hpp"

namespace tickwell {

nlohmann::ordered_json to_json(const QuickCaptureState& state) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["accelerator"] = state.accelerator ? nlohmann::ordered_json(*state.accelerator) : nlohmann::ordered_json(nullptr);
  json["active"] = state.active;
  const auto text_or_null = [](const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  };
  json["reason"] = text_or_null(state.reason);
  json["trigger"] = text_or_null(state.trigger);
  json["canConfigure"] = state.can_configure;
  return json;
}

std::optional<std::string> effective_accelerator(const App& app) {
  auto stored = storage::read_meta(app.storage, kQuickCaptureSetting);
  // A missing entry means the default and an empty one means turned off, so switching off has to
  // store "" and can't simply remove the entry.
  if (!stored) return std::string(kDefaultQuickCaptureAccelerator);
  if (stored->empty()) return std::nullopt;
  return stored;
}

void register_stored_shortcut(const App& app) {
  const auto accelerator = effective_accelerator(app);
  if (!accelerator) return;
  const auto combination = parse_accelerator(*accelerator);
  if (!combination) return;
  (void)app.shortcuts.register_combination(*combination);
}

QuickCaptureState get_quick_capture_state(const App& app) {
  QuickCaptureState state;
  state.accelerator = effective_accelerator(app);
  if (!state.accelerator) return state;
  const auto combination = parse_accelerator(*state.accelerator);
  if (!combination) {
    state.reason = std::string(kInvalidShortcut);
    return state;
  }
  state.active = app.shortcuts.is_registered(*combination);
  if (state.active) {
    state.trigger = app.shortcuts.trigger();
    state.can_configure = app.shortcuts.can_configure();
  } else {
    const std::string problem = app.shortcuts.problem(*combination);
    // An empty problem text means the service has no reason to give, so the generic code stands in
    // and an inactive shortcut still carries a reason.
    state.reason = problem.empty() ? std::string(kNotRegistered) : problem;
    // Waiting for the desktop, or refused by it: its settings may still help.
    state.can_configure = problem != kNoGlobalShortcuts && app.shortcuts.can_configure();
  }
  return state;
}

std::expected<void, std::string> set_quick_capture_accelerator(const App& app,
                                                               const std::optional<std::string>& accelerator) {
  // Refused before the desktop's registration changes: the setting couldn't be kept.
  if (auto writable = storage::ensure_writable(app.storage); !writable) return writable;
  // The old combination is let go before the new text is parsed. A failure further down therefore
  // leaves nothing registered while the old setting stays stored, and register_stored_shortcut
  // would try that one again.
  app.shortcuts.unregister_all();
  if (!accelerator || accelerator->empty()) return storage::write_meta(app.storage, kQuickCaptureSetting, "");
  const auto combination = parse_accelerator(*accelerator);
  if (!combination) return std::unexpected(std::string(kInvalidShortcut));
  if (auto registered = app.shortcuts.register_combination(*combination); !registered) {
    return std::unexpected(registered.error());
  }
  // Stored last, so a combination that was refused never replaces the previous setting.
  return storage::write_meta(app.storage, kQuickCaptureSetting, *accelerator);
}

std::expected<void, std::string> configure_quick_capture(const App& app) { return app.shortcuts.configure(); }

void handle_quick_capture(const App& app, KeyState state) {
  if (state != KeyState::pressed) return;
  app.show_main();
  app.emit(kQuickCaptureEvent, nullptr);
}

}  // namespace tickwell
