// The rules that a request from the inbox folder must meet.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "records.hpp"

namespace tickwell::storage {

// True when the request may be handed to the page. The checks look at trimmed
// values; the entry itself is not changed. `today` is the local date that
// relative due dates ("tomorrow", "fri", "+3d") count from.
bool is_valid_request(const InboxEntry& entry, std::chrono::year_month_day today);

// True when the due date is absent, blank, or a typed date that
// read_due_text accepts (due_date_text.hpp): a real calendar date, so the
// 31st of February is refused.
bool is_valid_due_date(const std::optional<std::string>& due_date, std::chrono::year_month_day today);

// Why the bytes of a request file are not handed over, which decides what
// becomes of the file.
enum class RequestFault {
  unreadable,  // too large or not UTF-8: the file stays and is tried again
  malformed,   // not one JSON document: invalid, unless still being written
  refused,     // a request that fails the rules above: invalid
};

struct RequestProblem {
  RequestFault fault;
  std::string reason;  // one line, such as "the file is larger than 1 MiB"
};

// The checked request that a request file's whole content holds, its due
// date written out as YYYY-MM-DD (or empty) as read on `today`, its repeat
// rule in the stored form and its reminder time trimmed (each empty to clear). The command
// line runs the same check on what it is about to write, so that it never
// leaves a request the inbox would refuse.
std::expected<InboxEntry, RequestProblem> read_request_text(std::string_view bytes,
                                                            std::chrono::year_month_day today);

}  // namespace tickwell::storage
