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

// The local calendar date now.
std::chrono::year_month_day local_today();

}  // namespace tickwell::cli
