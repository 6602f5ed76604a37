// A task's reminder time: a local date and time written "YYYY-MM-DDTHH:MM".
#pragma once

#include <string_view>

namespace tickwell::storage {

// True for exactly "YYYY-MM-DDTHH:MM" naming a real calendar date (years
// 0001 to 9999) and a time of day from 00:00 to 23:59.
bool is_remind_time(std::string_view text);

}  // namespace tickwell::storage
