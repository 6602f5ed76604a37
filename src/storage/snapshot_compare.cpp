// Comparing a snapshot with the workspace on every save. A fast validating
// parser reads the file, and the records are compared field by field without
// building JSON values for the workspace. Documents that parser refuses (it
// has limits of its own, such as numbers beyond 64 bits) go through the
// generic JSON value instead, so the answer never depends on the parser.
#include "snapshot_compare.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <string>
#include <vector>

#include <simdjson.h>

#include "records_json.hpp"
#include "workspace_reader.hpp"

namespace tickwell::storage {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// get_string reports an error for a value that isn't a string, so null or a number never matches a
// text field, not even an empty one.
bool is_text(element value, std::string_view expected) {
  std::string_view text;
  return !value.get_string().get(text) && text == expected;
}

// Matches one object against a record's fields: every key known, none twice,
// none missing, each value equal.
template <std::size_t N>
struct FieldMatcher {
  // An index into this list is the field number handed to `equal`, so each callback's own table
  // has to follow the same order.
  const std::array<std::string_view, N>& names;

  // Looks each key of the object up in `names` by a linear scan and sets one bit per key found.
  // The parser keeps repeated keys, so the bit already being set is what reveals a duplicate.
  template <typename Equal>
  bool operator()(element value, Equal equal) const {
    simdjson::dom::object object;
    if (value.get_object().get(object)) return false;
    std::bitset<N> seen;
    for (auto field : object) {
      std::size_t i = 0;
      while (i < N && names[i] != field.key) ++i;
      // The test against N has to come first: an unknown key leaves i at N, which is no valid
      // index for the bitset or for `equal`.
      if (i == N || seen[i] || !equal(i, field.value)) return false;
      seen.set(i);
    }
    // Unknown and repeated keys have already returned, so only a missing key can fail here: a
    // project with five of its six keys leaves one bit clear.
    return seen.all();
  }
};

constexpr std::array<std::string_view, 6> kProjectKeys = {"id", "name", "description",
                                                           "notes", "color", "createdAt"};
// same_task switches on positions in this list: completed is 6, completedAt 8, remindAt 9 and
// repeat 10. Moving or adding a key means changing its cases and pointer table too.
constexpr std::array<std::string_view, 11> kTaskKeys = {
    "id",        "projectId", "title",       "note",     "dueDate", "priority",
    "completed", "createdAt", "completedAt", "remindAt", "repeat"};
constexpr std::array<std::string_view, 6> kNoteKeys = {"id",   "projectId", "title",
                                                        "body", "createdAt", "updatedAt"};

bool same_project(element value, const Project& p) {
  return FieldMatcher<6>{kProjectKeys}(value, [&](std::size_t i, element v) {
    // Same order as kProjectKeys; a swapped pair would compile and compare the wrong fields.
    const std::string* fields[] = {&p.id, &p.name, &p.description, &p.notes, &p.color, &p.created_at};
    return is_text(v, *fields[i]);
  });
}

bool same_task(element value, const Task& t) {
  // An unset optional matches only an explicit null. An empty string differs from it, and leaving
  // the key out is refused by the matcher.
  const auto same_optional = [](element v, const std::optional<std::string>& field) {
    return field ? is_text(v, *field) : v.is_null();
  };
  return FieldMatcher<11>{kTaskKeys}(value, [&](std::size_t i, element v) {
    switch (i) {
      case 6: {
        bool completed = false;
        return !v.get_bool().get(completed) && completed == t.completed;
      }
      case 8:
        return same_optional(v, t.completed_at);
      case 9:
        return same_optional(v, t.remind_at);
      case 10:
        return same_optional(v, t.repeat);
      default: {
        // The null pointer fills slot 6, `completed`, so that createdAt stays at index 7. Case 6
        // returns before this table is reached, so the null is never dereferenced.
        const std::string* fields[] = {&t.id, &t.project_id, &t.title, &t.note,
                                       &t.due_date, &t.priority, nullptr, &t.created_at};
        return is_text(v, *fields[i]);
      }
    }
  });
}

bool same_note(element value, const Note& n) {
  return FieldMatcher<6>{kNoteKeys}(value, [&](std::size_t i, element v) {
    const std::string* fields[] = {&n.id, &n.project_id, &n.title, &n.body, &n.created_at, &n.updated_at};
    return is_text(v, *fields[i]);
  });
}

// Compares position by position, so the same records in another order count as different. The
// lengths are compared before any record is looked at.
template <typename Record, typename Same>
bool same_list(element value, const std::vector<Record>& records, Same same) {
  simdjson::dom::array array;
  if (value.get_array().get(array) || array.size() != records.size()) return false;
  std::size_t i = 0;
  for (element item : array) {
    if (!same(item, records[i++])) return false;
  }
  return true;
}

// simdjson reports an integer as INT64 when it fits and as UINT64 only above that range, so 5
// arrives through the second branch and 2^63 through the first. A value such as 5.0 is a double
// and gives none.
std::optional<std::uint64_t> whole_seconds(element value) {
  if (value.type() == element_type::UINT64) return value.get_uint64().value_unsafe();
  if (value.type() == element_type::INT64) {
    const std::int64_t seconds = value.get_int64().value_unsafe();
    if (seconds >= 0) return static_cast<std::uint64_t>(seconds);
  }
  return std::nullopt;
}

// The same test on the generic JSON value, for what the fast parser refuses.
SnapshotCheck check_with_generic_json(std::string_view text, const AppData& data) {
  // A text that fails here as well, or whose top level is no object, yields the default result:
  // not current, without a savedAt.
  auto existing = parse_json_strict(text);
  if (!existing || !existing->is_object()) return {};
  // Read before the lists are compared, so a snapshot that is out of date still reports its time.
  SnapshotCheck check{.current = false, .saved_at = saved_at_of(*existing)};
  const SortedJson fresh(to_json(data));
  check.current = true;
  for (const char* key : {"projects", "tasks", "notes"}) {
    auto a = existing->find(key);
    check.current = check.current && a != existing->end() && *a == fresh[key];
  }
  return check;
}

}  // namespace

// The unsigned test comes first because is_number_integer holds for unsigned values too, and
// reading one above 2^63-1 as int64 would not keep its value.
std::optional<std::uint64_t> saved_at_of(const SortedJson& document) {
  if (!document.is_object()) return std::nullopt;
  auto it = document.find("savedAt");
  if (it == document.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(it->get<std::int64_t>());
  }
  return std::nullopt;
}

SnapshotCheck check_snapshot(std::string_view text, const AppData& data) {
  simdjson::dom::parser parser;
  // simdjson reads past the end of its input, so the text is copied into a buffer with the padding
  // it requires.
  const simdjson::padded_string padded(text);
  element document;
  if (parser.parse(padded).get(document)) return check_with_generic_json(text, data);
  simdjson::dom::object top;
  if (document.get_object().get(top)) return {};

  // The parser accepts repeated keys, and in the loop below a later "tasks" would simply overwrite
  // the result of an earlier one. Sorting puts equal keys side by side: tasks, notes, tasks
  // becomes notes, tasks, tasks, and the neighbours give it away.
  std::vector<std::string_view> keys;
  for (auto field : top) keys.push_back(field.key);
  std::ranges::sort(keys);
  if (std::ranges::adjacent_find(keys) != keys.end()) return {};

  SnapshotCheck check;
  // These start false, so a document that lacks one of the lists is not current.
  bool projects = false, tasks = false, notes = false;
  for (auto field : top) {
    if (field.key == "projects") {
      projects = same_list(field.value, data.projects, same_project);
    } else if (field.key == "tasks") {
      tasks = same_list(field.value, data.tasks, same_task);
    } else if (field.key == "notes") {
      notes = same_list(field.value, data.notes, same_note);
    } else if (field.key == "savedAt") {
      check.saved_at = whole_seconds(field.value);
    } else if (has_duplicate_keys(field.value)) {
      // Members outside the comparison, such as "device", may hold any value but no repeated key.
      // The three lists need no such call, since FieldMatcher refuses duplicates within records.
      // Returning a fresh result also drops a savedAt read earlier.
      return {};
    }
  }
  check.current = projects && tasks && notes;
  return check;
}

}  // namespace tickwell::storage
