/*
 * Turns the typed text of a due date or a reminder into its stored form. Dates are left to
 * storage::read_due_text; the code here adds clock times and joins the two with a "T". None means
 * refused and an empty string means cleared, so callers must keep the two apart.
 */
#include "due_date.hpp"

#include <ctime>

#include "storage/due_date_text.hpp"
#include "storage/remind_time.hpp"
#include "storage/utf8.hpp"

namespace tickwell::cli {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "H:MM" or "HH:MM" within a day, written back as HH:MM.
std::optional<std::string> time_of_day(std::string_view text) {
  // The colon's place gives the number of hour digits, and exactly two minute digits must follow:
  // "8:30" passes, "8:3" and "008:30" don't.
  const auto colon = text.find(':');
  if (colon != 1 && colon != 2) return std::nullopt;
  if (text.size() != colon + 3) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != colon && !is_digit(text[i])) return std::nullopt;
  }
  const int hours = colon == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
  const int minutes = (text[colon + 1] - '0') * 10 + (text[colon + 2] - '0');
  if (hours > 23 || minutes > 59) return std::nullopt;
  // Pads a single hour digit, so "8:05" becomes "08:05" while "24:00" was already refused above.
  const std::string hh = colon == 1 ? "0" + std::string(text.substr(0, 1)) : std::string(text.substr(0, 2));
  return hh + ":" + std::string(text.substr(colon + 1));
}

bool is_white(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::string> resolve_due_date(std::string_view text, std::chrono::year_month_day today) {
  return storage::read_due_text(text, today);
}

std::optional<std::string> resolve_remind_time(std::string_view text, const std::optional<std::string>& due_date,
                                               std::chrono::year_month_day today) {
  const std::string_view trimmed = storage::trim_white_space(text);
  if (trimmed.empty()) return std::string();
  if (storage::is_remind_time(trimmed)) return std::string(trimmed);
  if (auto time = time_of_day(trimmed)) {
    // A due date that is being cleared is an empty string and counts as no date, so the time falls
    // on today.
    if (due_date && !due_date->empty()) return *due_date + "T" + *time;
    return *storage::read_due_text("today", today) + "T" + *time;
  }
  // A DATE, white space, a time.
  std::size_t split = trimmed.size();
  while (split > 0 && !is_white(trimmed[split - 1])) --split;
  // `split` is now the index just after the last white space: 9 for "tomorrow 08:30", which leaves
  // "tomorrow" and "08:30". Zero means a single word that was no time, and a date alone names no
  // reminder.
  if (split == 0) return std::nullopt;
  const auto time = time_of_day(trimmed.substr(split));
  const std::string_view date_text = storage::trim_white_space(trimmed.substr(0, split));
  if (!time || date_text.empty()) return std::nullopt;
  const auto date = storage::read_due_text(date_text, today);
  if (!date || date->empty()) return std::nullopt;
  return *date + "T" + *time;
}

std::chrono::year_month_day local_today() { return storage::local_date(std::time(nullptr)); }

}  // namespace tickwell::cli
