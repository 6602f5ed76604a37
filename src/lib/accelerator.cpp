/*
 * Turns written shortcuts into key combinations, and key combinations into the desktop portal's
 * trigger text. Reading splits the text at plus signs, then trims and upper-cases each part and
 * tries it as a modifier before trying it as a key. Modifiers collect as bits, while the key is
 * stored under its X keysym name. The lookup helpers compare upper-case text exactly, so they rely
 * on that preparation having run first. Writing works from the finished combination and does no
 * checking of its own.
 */
#include "accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace tickwell {
namespace {

// Returns a narrower view of the caller's characters without copying them, so the result is usable
// only while they live. Blank input gives an empty view, which the parser refuses.
std::string_view trim(std::string_view text) {
  // The cast is needed because isspace is undefined for negative values other than EOF, and a
  // plain char can be negative for non-ASCII bytes.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string upper(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// Names are compared whole, so table order doesn't decide the result: "CMD" gives Super, whereas
// "CMDORCTRL" gives Control.
std::optional<std::uint8_t> modifier_of(std::string_view token) {
  static constexpr auto kModifiers = std::to_array<std::pair<std::string_view, std::uint8_t>>({
      {"COMMANDORCONTROL", kModControl},
      {"COMMANDORCTRL", kModControl},
      {"CMDORCONTROL", kModControl},
      {"CMDORCTRL", kModControl},
      {"CTRL", kModControl},
      {"CONTROL", kModControl},
      {"SHIFT", kModShift},
      {"ALT", kModAlt},
      {"OPTION", kModAlt},
      {"SUPER", kModSuper},
      {"CMD", kModSuper},
      {"COMMAND", kModSuper},
  });
  for (const auto& [name, flag] : kModifiers) {
    if (name == token) return flag;
  }
  return std::nullopt;
}

// Named keys beyond letters, digits and function keys, by their upper-case
// token, with the X keysym each stands for.
constexpr auto kNamedKeys = std::to_array<std::pair<std::string_view, std::string_view>>({
    {"SPACE", "space"},
    {"UP", "Up"},
    {"DOWN", "Down"},
    {"LEFT", "Left"},
    {"RIGHT", "Right"},
    {"ARROWUP", "Up"},
    {"ARROWDOWN", "Down"},
    {"ARROWLEFT", "Left"},
    {"ARROWRIGHT", "Right"},
    {"ENTER", "Return"},
    {"RETURN", "Return"},
    {"TAB", "Tab"},
    {"BACKSPACE", "BackSpace"},
    {"DELETE", "Delete"},
    {"DEL", "Delete"},
    {"INSERT", "Insert"},
    {"HOME", "Home"},
    {"END", "End"},
    {"PAGEUP", "Prior"},
    {"PAGEDOWN", "Next"},
    {"ESCAPE", "Escape"},
    {"ESC", "Escape"},
    {"PRINTSCREEN", "Print"},
    {"PAUSE", "Pause"},
    {"PLUS", "plus"},
    {"MINUS", "minus"},
    {"EQUAL", "equal"},
    {"COMMA", "comma"},
    {"PERIOD", "period"},
    {"SLASH", "slash"},
    {"BACKSLASH", "backslash"},
    {"SEMICOLON", "semicolon"},
    {"QUOTE", "apostrophe"},
    {"BACKQUOTE", "grave"},
    {"BRACKETLEFT", "bracketleft"},
    {"BRACKETRIGHT", "bracketright"},
    {"-", "minus"},
    {"=", "equal"},
    {",", "comma"},
    {".", "period"},
    {"/", "slash"},
    {"\\", "backslash"},
    {";", "semicolon"},
    {"'", "apostrophe"},
    {"`", "grave"},
    {"[", "bracketleft"},
    {"]", "bracketright"},
    {"NUMADD", "KP_Add"},
    {"NUMSUB", "KP_Subtract"},
    {"NUMMULT", "KP_Multiply"},
    {"NUMDIV", "KP_Divide"},
    {"NUMDEC", "KP_Decimal"},
    {"NUMENTER", "KP_Enter"},
    {"VOLUMEUP", "XF86AudioRaiseVolume"},
    {"VOLUMEDOWN", "XF86AudioLowerVolume"},
    {"VOLUMEMUTE", "XF86AudioMute"},
    {"AUDIOVOLUMEUP", "XF86AudioRaiseVolume"},
    {"AUDIOVOLUMEDOWN", "XF86AudioLowerVolume"},
    {"MEDIAPLAYPAUSE", "XF86AudioPlay"},
    {"MEDIANEXTTRACK", "XF86AudioNext"},
    {"MEDIAPREVIOUSTRACK", "XF86AudioPrev"},
    {"MEDIASTOP", "XF86AudioStop"},
});

// Empty text needs its own test, since all_of alone would accept it.
bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// "F1" to "F24".
std::optional<std::string> function_key(std::string_view token) {
  if (token.size() < 2 || token.size() > 3 || token.front() != 'F') return std::nullopt;
  const std::string_view digits = token.substr(1);
  // Refusing a leading zero leaves one spelling per key: "F5" passes, "F05" doesn't.
  if (!all_digits(digits) || digits.front() == '0') return std::nullopt;
  // At most two digits get this far, so stoi can neither throw nor overflow.
  const int number = std::stoi(std::string(digits));
  if (number < 1 || number > 24) return std::nullopt;
  return "F" + std::string(digits);
}

// "NUM0" to "NUM9": the keypad's digits.
std::optional<std::string> keypad_digit(std::string_view token) {
  // A length of four leaves exactly one character after the prefix: "NUM7" becomes "KP_7", while
  // "NUM10" and "NUMADD" are left to the named keys.
  if (token.size() == 4 && token.starts_with("NUM") && all_digits(token.substr(3))) {
    return "KP_" + std::string(token.substr(3));
  }
  return std::nullopt;
}

// Expects an upper-case token. Single letters are settled first, so a lone "F" is the letter key
// and never reaches the function key test.
std::optional<std::string> key_of(std::string_view token) {
  if (token.size() == 1 && token.front() >= 'A' && token.front() <= 'Z') {
    // X names letter keys by their lower-case keysym.
    return std::string(1, static_cast<char>(token.front() - 'A' + 'a'));
  }
  if (token.size() == 1 && token.front() >= '0' && token.front() <= '9') return std::string(token);
  if (auto name = function_key(token)) return name;
  if (auto name = keypad_digit(token)) return name;
  for (const auto& [name, keysym] : kNamedKeys) {
    if (name == token) return std::string(keysym);
  }
  return std::nullopt;
}

}  // namespace

std::expected<KeyCombination, std::string> parse_accelerator(std::string_view text) {
  KeyCombination combination;
  bool have_key = false;
  std::size_t start = 0;
  for (;;) {
    // In "Ctrl+Shift+K" the plus signs sit at 4 and 10, so the parts start at 0, 5 and 11; the
    // last search finds nothing and its part runs to the end.
    const std::size_t end = text.find('+', start);
    const std::string_view raw = trim(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    const std::string token = upper(raw);
    // After a trailing plus, start equals the text's length, where substr still yields an empty
    // view. "Ctrl+" and "Ctrl++" therefore both end here, and the plus key has to be written
    // "Plus".
    if (token.empty()) return std::unexpected("empty part in accelerator \"" + std::string(text) + "\"");
    // Tested before the lookup, so whatever follows the key is refused, even a modifier as in
    // "K+Shift".
    if (have_key) return std::unexpected("more than one key in accelerator \"" + std::string(text) + "\"");
    if (auto modifier = modifier_of(token)) {
      // Setting bits makes a repeated modifier harmless: "Ctrl+Ctrl+K" equals "Ctrl+K".
      combination.modifiers |= *modifier;
    } else if (auto key = key_of(token)) {
      combination.key = std::move(*key);
      have_key = true;
    } else {
      return std::unexpected("unknown key \"" + std::string(raw) + "\" in accelerator \"" + std::string(text) + "\"");
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (!have_key) return std::unexpected("no key in accelerator \"" + std::string(text) + "\"");
  return combination;
}

std::string portal_trigger(const KeyCombination& combination) {
  std::string trigger;
  // The list is in output order, not bit order: Alt precedes Shift although its bit is higher.
  // Modifiers 3 with key "k" give "CTRL+SHIFT+k".
  for (const auto& [flag, name] : {std::pair{kModControl, "CTRL+"}, std::pair{kModAlt, "ALT+"},
                                   std::pair{kModShift, "SHIFT+"}, std::pair{kModSuper, "LOGO+"}}) {
    if (combination.modifiers & flag) trigger += name;
  }
  return trigger + combination.key;
}

}  // namespace tickwell
