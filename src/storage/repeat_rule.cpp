/*
 * Turns a typed repeat phrase into one fixed spelling. The text is split into lowered words, and
 * their number picks the form: a single name, "every" with a unit, or "every" with a count and a
 * unit. Blank text gives an empty string, while a phrase that fits no form gives nullopt, so
 * callers must tell the two apart.
 */
#include "repeat_rule.hpp"

#include <array>
#include <vector>

namespace tickwell::storage {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text's words, lowered; white space of any run length separates them.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (is_space(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is cleared before the next word.
      word.clear();
    } else {
      word += lower(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

struct Unit {
  std::string_view singular;
  std::string_view plural;
  std::string_view named;  // the rule for every 1 of it
};

constexpr std::array<Unit, 4> kUnits{{
    {"day", "days", "daily"},
    {"week", "weeks", "weekly"},
    {"month", "months", "monthly"},
    {"year", "years", "yearly"},
}};

// A count of 1 to 365 in plain digits (leading zeros allowed, no sign).
std::optional<int> count_of(std::string_view word) {
  if (word.empty()) return std::nullopt;
  int value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value never exceeds 365 * 10 + 9 = 3659 and cannot overflow.
    if (value > 365) return std::nullopt;  // also stops long runs of digits
  }
  return value >= 1 ? std::optional(value) : std::nullopt;
}

}  // namespace

std::optional<std::string> read_repeat_rule(std::string_view text) {
  const std::vector<std::string> words = words_of(text);
  if (words.empty()) return std::string();
  if (words.size() == 1) {
    const std::string& word = words[0];
    for (const char* named : {"daily", "weekdays", "weekly", "monthly", "yearly"}) {
      if (word == named) return word;
    }
    if (word == "annually") return std::string("yearly");
    return std::nullopt;
  }
  if (words[0] != "every") return std::nullopt;
  if (words.size() == 2) {
    // Handled apart from kUnits, so it takes no count: "every 2 weekdays" is refused.
    if (words[1] == "weekday") return std::string("weekdays");
    for (const Unit& unit : kUnits) {
      if (words[1] == unit.singular) return std::string(unit.named);
    }
    return std::nullopt;
  }
  if (words.size() != 3) return std::nullopt;
  const auto count = count_of(words[1]);
  if (!count) return std::nullopt;
  for (const Unit& unit : kUnits) {
    // Either form goes with any count: "Every 2 week" gives "every 2 weeks", and "every 01 days"
    // gives "daily".
    if (words[2] != unit.singular && words[2] != unit.plural) continue;
    if (*count == 1) return std::string(unit.named);
    return "every " + std::to_string(*count) + " " + std::string(unit.plural);
  }
  return std::nullopt;
}

}  // namespace tickwell::storage
