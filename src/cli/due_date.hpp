// Due dates as the command line takes them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tickwell::cli {

// "today", "tomorrow" (counted from `today`) or a real calendar date written
// YYYY-MM-DD; answers the date as YYYY-MM-DD. An empty text stays empty (no
// due date). Anything else, including the 31st of February, is none.
std::optional<std::string> resolve_due_date(std::string_view text, std::chrono::year_month_day today);

// The local calendar date now.
std::chrono::year_month_day local_today();

}  // namespace tickwell::cli
