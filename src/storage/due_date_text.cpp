/*
 * Turns a typed due date into YYYY-MM-DD text, given the caller's idea of today. The input is
 * checked as UTF-8, trimmed and lowered, then tried against each written form in turn: numeric
 * dates, day or week offsets, and finally English words. Every form builds its result through the
 * same range check, so a date that doesn't exist or lies outside years 1 to 9999 gives no result.
 * The current day comes in as a parameter, and a separate helper derives one from epoch seconds in
 * local time.
 */
#include "due_date_text.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "utf8.hpp"

namespace tickwell::storage {
namespace {

using namespace std::chrono;

// Sunday comes first because the index is compared with weekday::c_encoding(), which counts Sunday
// as 0.
constexpr std::array<std::string_view, 7> kWeekdays{"sunday",   "monday", "tuesday", "wednesday",
                                                     "thursday", "friday", "saturday"};

std::string format_date(year_month_day date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// Keeping the year within four digits is also what makes format_date's fixed-width text fit its
// buffer.
bool in_range(year_month_day date) { return date.ok() && date.year() >= year(1) && date.year() <= year(9999); }

std::optional<year_month_day> make_date(int y, int m, int d) {
  // Rejects numbers no calendar has; a day such as 31 April passes here and is refused by
  // date.ok() in in_range.
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  const year_month_day date{year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))};
  return in_range(date) ? std::optional(date) : std::nullopt;
}

std::optional<year_month_day> add_days(year_month_day from, int count) {
  const year_month_day date{sys_days(from) + days(count)};
  return in_range(date) ? std::optional(date) : std::nullopt;
}

// A tiny scanner over the trimmed, lowered text: each form is a run of
// numbers and literal separators, taken whole or not at all.
struct Scanner {
  std::string_view text;
  std::size_t at = 0;

  bool done() const { return at == text.size(); }
  bool literal(char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  // Between `min` and `max` ASCII digits.
  std::optional<int> number(std::size_t min, std::size_t max) {
    std::size_t n = 0;
    int value = 0;
    while (at + n < text.size() && n < max && text[at + n] >= '0' && text[at + n] <= '9') {
      value = value * 10 + (text[at + n] - '0');
      ++n;
    }
    // A digit left over after `max` fails the whole number, so "2026" is not read as the day 20.
    // On failure `at` stays where it was.
    if (n < min || (at + n < text.size() && text[at + n] >= '0' && text[at + n] <= '9')) return std::nullopt;
    at += n;
    return value;
  }
};

// The next month and day on or after today: this year's, else a later year's
// (the 29th of February waits for a leap year).
std::optional<year_month_day> next_occurrence(int m, int d, year_month_day today) {
  const int first = static_cast<int>(today.year());
  // Eight years ahead covers the longest gap between leap days: from 1 March 2096 the next 29
  // February is in 2104. A day like 30 February runs through every year and ends with no result.
  for (int y = first; y <= first + 8; ++y) {
    const auto date = make_date(y, m, d);
    if (date && sys_days(*date) >= sys_days(today)) return date;
  }
  return std::nullopt;
}

std::optional<year_month_day> calendar_date(std::optional<int> y, int m, int d, year_month_day today) {
  return y ? make_date(*y, m, d) : next_occurrence(m, d, today);
}

// Once a form's separator has matched, a later mismatch ends the search instead of trying the next
// form. Dots mean day first, slashes month first.
std::optional<year_month_day> read_date(std::string_view text, year_month_day today) {
  {  // 2026-12-24
    Scanner s{text};
    const auto y = s.number(4, 4);
    if (y && s.literal('-')) {
      const auto m = s.number(1, 2);
      if (m && s.literal('-')) {
        const auto d = s.number(1, 2);
        if (d && s.done()) return calendar_date(*y, *m, *d, today);
      }
      return std::nullopt;
    }
  }
  {  // 24.12. 24.12 24.12.2026 and 12/24 12/24/2026
    Scanner s{text};
    const auto first = s.number(1, 2);
    if (first && s.literal('.')) {
      const auto m = s.number(1, 2);
      if (!m) return std::nullopt;
      if (s.done()) return calendar_date(std::nullopt, *m, *first, today);
      if (!s.literal('.')) return std::nullopt;
      if (s.done()) return calendar_date(std::nullopt, *m, *first, today);
      const auto y = s.number(4, 4);
      if (y && s.done()) return calendar_date(*y, *m, *first, today);
      return std::nullopt;
    }
    s = Scanner{text};
    if (first && s.number(1, 2) && s.literal('/')) {
      const auto d = s.number(1, 2);
      if (!d) return std::nullopt;
      if (s.done()) return calendar_date(std::nullopt, *first, *d, today);
      if (!s.literal('/')) return std::nullopt;
      const auto y = s.number(4, 4);
      if (y && s.done()) return calendar_date(*y, *first, *d, today);
      return std::nullopt;
    }
  }
  {  // +3d +2w
    Scanner s{text};
    if (s.literal('+')) {
      const auto count = s.number(1, 3);
      // Exactly one character may follow the digits, so a matching unit letter is also the end of
      // the text.
      if (!count || s.at + 1 != text.size()) return std::nullopt;
      if (s.literal('d')) return add_days(today, *count);
      if (s.literal('w')) return add_days(today, *count * 7);
      return std::nullopt;
    }
  }
  if (text == "today") return today;
  if (text == "tomorrow") return add_days(today, 1);
  const int now = static_cast<int>(weekday(sys_days(today)).c_encoding());
  for (int wanted = 0; wanted < 7; ++wanted) {
    const std::string_view name = kWeekdays[static_cast<std::size_t>(wanted)];
    // Gives 1 to 7 days ahead, never 0: on a Thursday (4), "fri" gives (5-4+6)%7+1 = 1, "mon"
    // gives 4 and "thu" gives 7, a week later. Adding 6 keeps the left side of % from going
    // negative.
    if (text == name || text == name.substr(0, 3)) return add_days(today, (wanted - now + 6) % 7 + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_due_text(std::string_view text, year_month_day today) {
  if (!is_valid_utf8(text)) return std::nullopt;
  const std::string lowered = ascii_lower(trim_white_space(text));
  // Blank input succeeds with an empty string, which callers can tell apart from nullopt for text
  // that can't be read.
  if (lowered.empty()) return std::string();
  if (!in_range(today)) return std::nullopt;
  const auto date = read_date(lowered, today);
  if (!date) return std::nullopt;
  return format_date(*date);
}

year_month_day local_date(std::int64_t epoch_seconds) {
  const std::time_t at = static_cast<std::time_t>(epoch_seconds);
  std::tm local{};
  localtime_r(&at, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 become December 2026.
  return year_month_day{year(local.tm_year + 1900), month(static_cast<unsigned>(local.tm_mon + 1)),
                        day(static_cast<unsigned>(local.tm_mday))};
}

}  // namespace tickwell::storage
