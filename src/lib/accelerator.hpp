// The text form of key combinations, as in "CommandOrControl+Shift+K", read
// into modifiers and one key named the way the X keyboard names it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tickwell {

// Bit flags; the desktop's global-shortcut service maps them onto its own.
enum Modifier : std::uint8_t {
  kModControl = 1 << 0,
  kModShift = 1 << 1,
  kModAlt = 1 << 2,
  kModSuper = 1 << 3,
};

struct KeyCombination {
  std::uint8_t modifiers = 0;
  // The key's X keysym name: "k", "7", "F12", "space", "Up", "XF86AudioPlay"…
  std::string key;

  bool operator==(const KeyCombination&) const = default;
};

// Tokens joined by "+": zero or more modifiers, then exactly one key. White
// space around a token and letter case don't matter. The error says what is
// wrong, for diagnostics; callers that answer the page use their own text.
std::expected<KeyCombination, std::string> parse_accelerator(std::string_view text);

// The combination in the desktop portal's trigger form: "CTRL", "ALT",
// "SHIFT" and "LOGO" in that order, then the key's keysym name, joined by
// "+" ("CTRL+SHIFT+k"). The desktop may still choose another trigger.
std::string portal_trigger(const KeyCombination& combination);

}  // namespace tickwell
