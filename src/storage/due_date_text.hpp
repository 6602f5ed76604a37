// Due dates as people type them, read the same way by the command line's
// --due and the inbox's dueDate (and by the page, ui/kit/dueDateText.ts).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tickwell::storage {

// What a typed due date stands for, counted from `today`: "YYYY-MM-DD", an
// empty text for none (a blank text), or nothing when the text is refused.
// Accepted, without regard to ASCII letter case and with blanks around
// ignored: 2026-12-24 (one-digit month and day too), 24.12. / 24.12 /
// 24.12.2026 (day first), 12/24 / 12/24/2026 (month first), today, tomorrow,
// a weekday (fri, friday: the next such day, never today), +3d / +2w (up to
// 999). A date without a year is the next such date, today included.
std::optional<std::string> read_due_text(std::string_view text, std::chrono::year_month_day today);

// The local calendar date at `epoch_seconds`.
std::chrono::year_month_day local_date(std::int64_t epoch_seconds);

}  // namespace tickwell::storage
