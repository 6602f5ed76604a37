#include "due_date.hpp"

#include <ctime>

#include "storage/due_date_text.hpp"

namespace tickwell::cli {

std::optional<std::string> resolve_due_date(std::string_view text, std::chrono::year_month_day today) {
  return storage::read_due_text(text, today);
}

std::chrono::year_month_day local_today() { return storage::local_date(std::time(nullptr)); }

}  // namespace tickwell::cli
