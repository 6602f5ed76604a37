// Checks of inbox requests.
#include "inbox_checks.hpp"

#include <string_view>
#include <utility>

#include "due_date_text.hpp"
#include "file_io.hpp"
#include "records_json.hpp"
#include "remind_time.hpp"
#include "repeat_rule.hpp"
#include "utf8.hpp"

namespace tickwell::storage {
namespace {

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// Case and surrounding blanks don't matter, so " High " passes. A blank text matches none of the
// three and is refused, unlike a blank due date or reminder.
bool is_known_priority(std::string_view priority) {
  std::string lowered(trim_white_space(priority));
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered == "low" || lowered == "medium" || lowered == "high";
}

bool is_valid_repeat(const std::optional<std::string>& repeat) {
  return !repeat || read_repeat_rule(*repeat).has_value();
}

// Blank clears the reminder; anything else must be the one written form.
bool is_valid_remind_at(const std::optional<std::string>& remind_at) {
  if (!remind_at) return true;
  const std::string_view text = trim_white_space(*remind_at);
  return text.empty() || is_remind_time(text);
}

}  // namespace

// Asks whether read_due_text gave an answer, not whether that answer holds text: a blank due date
// yields an empty string, which passes as "no date".
bool is_valid_due_date(const std::optional<std::string>& due_date, std::chrono::year_month_day today) {
  return !due_date || read_due_text(*due_date, today).has_value();
}

// The action is trimmed but compared by exact case: " update " is known, while "Update" falls
// through to the final false.
bool is_valid_request(const InboxEntry& entry, std::chrono::year_month_day today) {
  const std::string_view action = trim_white_space(entry.action);
  if (action.empty() || action == "create") {
    return entry.title && !is_blank(*entry.title) && is_valid_due_date(entry.due_date, today) &&
           is_valid_repeat(entry.repeat) && is_valid_remind_at(entry.remind_at);
  }
  // Only the id is looked at here. A due date that can't be read doesn't refuse a "complete";
  // read_request_text then turns it into no date at all.
  if (action == "complete" || action == "reopen" || action == "delete") {
    return !is_blank(entry.id);
  }
  if (action == "update") {
    // Presence counts, not content: an empty due_date is a change, while an id alone is refused.
    const bool changes_something = entry.project || entry.title || entry.note || entry.due_date ||
                                   entry.priority || entry.repeat || entry.remind_at;
    return !is_blank(entry.id) && changes_something && is_valid_due_date(entry.due_date, today) &&
           is_valid_repeat(entry.repeat) && is_valid_remind_at(entry.remind_at) &&
           (!entry.title || !is_blank(*entry.title)) &&
           (!entry.priority || is_known_priority(*entry.priority));
  }
  return false;
}

// The fault decides what take_inbox_entries does with the file: unreadable leaves it in place and
// counts it as refused, refused gets it renamed as invalid, and malformed does too unless the file
// changed within the last two seconds.
std::expected<InboxEntry, RequestProblem> read_request_text(std::string_view bytes,
                                                            std::chrono::year_month_day today) {
  if (bytes.size() > kInboxRequestLimit) {
    return std::unexpected(RequestProblem{RequestFault::unreadable,
                                          "the file is larger than " + describe_size(kInboxRequestLimit)});
  }
  if (!is_valid_utf8(bytes)) {
    return std::unexpected(RequestProblem{RequestFault::unreadable, "the file is not valid UTF-8 text"});
  }
  // A lone surrogate escape costs its character, not the whole request.
  auto document = parse_json_strict(with_lone_surrogates_replaced(bytes));
  // A half-written file typically fails here, so this fault must stay apart from the refusals
  // below, which don't wait.
  if (!document) return std::unexpected(RequestProblem{RequestFault::malformed, std::move(document.error())});
  auto entry = inbox_entry_from_json(*document);
  if (!entry) return std::unexpected(RequestProblem{RequestFault::refused, std::move(entry.error())});
  if (!is_valid_request(*entry, today)) {
    return std::unexpected(RequestProblem{RequestFault::refused, "the request does not pass the inbox's checks"});
  }
  // The page gets the date itself: "tomorrow" means the day after the file was taken.
  if (entry->due_date) entry->due_date = read_due_text(*entry->due_date, today);
  // The rule and the reminder time go over in their stored forms; the
  // actions that don't check them (complete, reopen, delete) hand on none.
  const std::string_view action = trim_white_space(entry->action);
  // Keep this list in step with the actions whose repeat and remind_at is_valid_request checks. A
  // blank reminder becomes an empty string, not an absent one, so the wish to clear it survives.
  if (action.empty() || action == "create" || action == "update") {
    if (entry->repeat) entry->repeat = read_repeat_rule(*entry->repeat);
    if (entry->remind_at) entry->remind_at = std::string(trim_white_space(*entry->remind_at));
  } else {
    entry->repeat.reset();
    entry->remind_at.reset();
  }
  return std::move(*entry);
}

}  // namespace tickwell::storage
