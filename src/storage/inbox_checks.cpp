// Checks of inbox requests.
#include "inbox_checks.hpp"

#include <string_view>
#include <utility>

#include "file_io.hpp"
#include "records_json.hpp"
#include "utf8.hpp"

namespace tickwell::storage {
namespace {

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int two_digits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

bool is_known_priority(std::string_view priority) {
  std::string lowered(trim_white_space(priority));
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered == "low" || lowered == "medium" || lowered == "high";
}

}  // namespace

bool is_valid_due_date(const std::optional<std::string>& due_date) {
  if (!due_date) return true;
  const std::string_view date = trim_white_space(*due_date);
  if (date.empty()) return true;
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit(date[i])) return false;
  }
  const int month = two_digits(date, 5);
  const int day = two_digits(date, 8);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool is_valid_request(const InboxEntry& entry) {
  const std::string_view action = trim_white_space(entry.action);
  if (action.empty() || action == "create") {
    return entry.title && !is_blank(*entry.title) && is_valid_due_date(entry.due_date);
  }
  if (action == "complete" || action == "reopen" || action == "delete") {
    return !is_blank(entry.id);
  }
  if (action == "update") {
    const bool changes_something = entry.project || entry.title || entry.note ||
                                   entry.due_date || entry.priority;
    return !is_blank(entry.id) && changes_something && is_valid_due_date(entry.due_date) &&
           (!entry.title || !is_blank(*entry.title)) &&
           (!entry.priority || is_known_priority(*entry.priority));
  }
  return false;
}

std::expected<InboxEntry, RequestProblem> read_request_text(std::string_view bytes) {
  if (bytes.size() > kInboxRequestLimit) {
    return std::unexpected(RequestProblem{RequestFault::unreadable,
                                          "the file is larger than " + describe_size(kInboxRequestLimit)});
  }
  if (!is_valid_utf8(bytes)) {
    return std::unexpected(RequestProblem{RequestFault::unreadable, "the file is not valid UTF-8 text"});
  }
  // A lone surrogate escape costs its character, not the whole request.
  auto document = parse_json_strict(with_lone_surrogates_replaced(bytes));
  if (!document) return std::unexpected(RequestProblem{RequestFault::malformed, std::move(document.error())});
  auto entry = inbox_entry_from_json(*document);
  if (!entry) return std::unexpected(RequestProblem{RequestFault::refused, std::move(entry.error())});
  if (!is_valid_request(*entry)) {
    return std::unexpected(RequestProblem{RequestFault::refused, "the request does not pass the inbox's checks"});
  }
  return std::move(*entry);
}

}  // namespace tickwell::storage
