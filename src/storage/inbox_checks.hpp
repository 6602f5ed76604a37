// The rules that a request from the inbox folder must meet.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "records.hpp"

namespace tickwell::storage {

// True when the request may be handed to the page. The checks look at trimmed
// values; the entry itself is not changed.
bool is_valid_request(const InboxEntry& entry);

// True when the due date is absent, blank, or YYYY-MM-DD with a month 01-12
// and a day 01-31 (blanks around it allowed).
bool is_valid_due_date(const std::optional<std::string>& due_date);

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

// The checked request that a request file's whole content holds. The command
// line runs the same check on what it is about to write, so that it never
// leaves a request the inbox would refuse.
std::expected<InboxEntry, RequestProblem> read_request_text(std::string_view bytes);

}  // namespace tickwell::storage
