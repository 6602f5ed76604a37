// The rules that a request from the inbox folder must meet.
#pragma once

#include <optional>
#include <string>

#include "records.hpp"

namespace tickwell::storage {

// True when the request may be handed to the page. The checks look at trimmed
// values; the entry itself is not changed.
bool is_valid_request(const InboxEntry& entry);

// True when the due date is absent, blank, or YYYY-MM-DD with a month 01-12
// and a day 01-31 (blanks around it allowed).
bool is_valid_due_date(const std::optional<std::string>& due_date);

}  // namespace tickwell::storage
