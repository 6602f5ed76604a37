#include "quick_capture.hpp"

#include "storage/database.hpp"
#include "storage/metadata.hpp"

namespace tickwell {

nlohmann::ordered_json to_json(const QuickCaptureState& state) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["accelerator"] = state.accelerator ? nlohmann::ordered_json(*state.accelerator) : nlohmann::ordered_json(nullptr);
  json["active"] = state.active;
  return json;
}

std::optional<std::string> effective_accelerator(const App& app) {
  auto stored = storage::read_meta(app.storage, kQuickCaptureSetting);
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
  QuickCaptureState state{.accelerator = effective_accelerator(app)};
  if (state.accelerator) {
    if (const auto combination = parse_accelerator(*state.accelerator)) {
      state.active = app.shortcuts.is_registered(*combination);
    }
  }
  return state;
}

std::expected<void, std::string> set_quick_capture_accelerator(const App& app,
                                                               const std::optional<std::string>& accelerator) {
  // Refused before the desktop's registration changes: the setting couldn't be kept.
  if (auto writable = storage::ensure_writable(app.storage); !writable) return writable;
  app.shortcuts.unregister_all();
  if (!accelerator || accelerator->empty()) return storage::write_meta(app.storage, kQuickCaptureSetting, "");
  const auto combination = parse_accelerator(*accelerator);
  if (!combination) return std::unexpected(std::string(kInvalidShortcut));
  if (!app.shortcuts.register_combination(*combination)) return std::unexpected(std::string(kShortcutInUse));
  return storage::write_meta(app.storage, kQuickCaptureSetting, *accelerator);
}

void handle_quick_capture(const App& app, KeyState state) {
  if (state != KeyState::pressed) return;
  app.show_main();
  app.emit(kQuickCaptureEvent, nullptr);
}

}  // namespace tickwell
