// Due dates as the command line takes them: the forms that the page's date
// field and the inbox take too (storage/due_date_text.hpp).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tickwell::cli {

// The date that --due names, counted from `today`, as YYYY-MM-DD; an empty
// (or blank) text stays empty (no due date). A refused text, including the
// 31st of February, is none.
std::optional<std::string> resolve_due_date(std::string_view text, std::chrono::year_month_day today);

// The reminder time that --remind names, as YYYY-MM-DDTHH:MM: that form
// itself, a DATE as --due takes it followed by white space and H:MM or HH:MM
// ("tomorrow 08:30"), or a bare time on `due_date` (YYYY-MM-DD) when there is
// one, else on `today`. An empty (or blank) text stays empty (no reminder).
// A refused text is none.
std::optional<std::string> resolve_remind_time(std::string_view text, const std::optional<std::string>& due_date,
                                               std::chrono::year_month_day today);

// The local calendar date now.
std::chrono::year_month_day local_today();

}  // namespace tickwell::cli
