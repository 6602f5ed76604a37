// Repeat rules as people type them, read the same way by the command line's
// --repeat and the inbox's repeat (and by the page, which shares the table of
// typed forms in ui/kit/repeatRuleCases.json).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tickwell::storage {

// The stored rule a typed text stands for: "daily", "weekdays", "weekly",
// "monthly", "yearly" or "every N days|weeks|months|years" (N 2..365), an
// empty text for no repeat (a blank text), or nothing when the text is
// refused. ASCII letter case and runs of white space don't matter; "every
// day", "every weekday", "every week", "every month", "every year" and
// "annually" are the named rules, and so is every 1 of a unit.
std::optional<std::string> read_repeat_rule(std::string_view text);

}  // namespace tickwell::storage
