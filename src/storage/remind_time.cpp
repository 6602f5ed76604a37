/*
 * Checks the fixed layout of a reminder time first, then reads its numbers, and leaves month
 * lengths and leap years to std::chrono.
 */
#include "remind_time.hpp"

#include <chrono>

namespace tickwell::storage {
namespace {

// The number written by `length` ASCII digits at `at`, or -1.
int digits(std::string_view text, std::size_t at, std::size_t length) {
  int value = 0;
  for (std::size_t i = at; i < at + length; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

bool is_remind_time(std::string_view text) {
  // The length test comes first, so every fixed index here and in the digits calls is in range.
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':') return false;
  const int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
  const int hours = digits(text, 11, 2), minutes = digits(text, 14, 2);
  // Also catches the -1 from digits, before month and day are cast to unsigned.
  if (y < 1 || m < 1 || d < 1 || hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return false;
  const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                         std::chrono::day(static_cast<unsigned>(d))};
  return date.ok();
}

}  // namespace tickwell::storage
