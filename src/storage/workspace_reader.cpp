// A workspace read from simdjson's document by the records' rules.
#include "workspace_reader.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tickwell::storage {
namespace {

using simdjson::dom::element;

bool is_hex_surrogate_lead(char first, char second) {
  return (first == 'd' || first == 'D') &&
         ((second >= '8' && second <= '9') || (second >= 'a' && second <= 'f') || (second >= 'A' && second <= 'F'));
}

// Reads the members of one record object: each key it knows goes to its
// field, by the same rules as the strict reader's fields; unknown keys are
// passed over. Any wrong type makes the record unreadable.
struct MemberReader {
  bool ok = true;

  void text(element value, std::string& out) {
    std::string_view text;
    if (value.get_string().get(text)) {
      ok = false;
      return;
    }
    out.assign(text);
  }
  void maybe_text(element value, std::optional<std::string>& out) {
    if (value.is_null()) return out.reset();
    std::string_view text;
    if (value.get_string().get(text)) {
      ok = false;
      return;
    }
    out.emplace(text);
  }
  void flag(element value, bool& out) {
    if (value.get_bool().get(out)) ok = false;
  }
};

// Reads every member whose key `field` knows; `field` returns the bit of a
// required key or 0. True when the reader is still fine and every bit of
// `required` was seen.
template <typename Field>
bool read_members(element value, std::uint32_t required, Field field) {
  simdjson::dom::object object;
  if (value.get_object().get(object)) return false;
  MemberReader reader;
  std::uint32_t seen = 0;
  for (auto member : object) {
    seen |= field(reader, member.key, member.value);
    if (!reader.ok) return false;
  }
  return (seen & required) == required;
}

std::optional<Project> read_project(element value) {
  Project p;
  const bool read = read_members(value, 0b101111, [&](MemberReader& r, std::string_view key, element v) -> std::uint32_t {
    if (key == "id") return r.text(v, p.id), 1u << 0;
    if (key == "name") return r.text(v, p.name), 1u << 1;
    if (key == "description") return r.text(v, p.description), 1u << 2;
    if (key == "color") return r.text(v, p.color), 1u << 3;
    if (key == "notes") return r.text(v, p.notes), 1u << 4;  // optional: absent is empty
    if (key == "createdAt") return r.text(v, p.created_at), 1u << 5;
    return 0;
  });
  if (!read) return std::nullopt;
  return p;
}

std::optional<Task> read_task(element value) {
  Task t;
  const bool read = read_members(value, 0xFF, [&](MemberReader& r, std::string_view key, element v) -> std::uint32_t {
    if (key == "id") return r.text(v, t.id), 1u << 0;
    if (key == "projectId") return r.text(v, t.project_id), 1u << 1;
    if (key == "title") return r.text(v, t.title), 1u << 2;
    if (key == "note") return r.text(v, t.note), 1u << 3;
    if (key == "dueDate") return r.text(v, t.due_date), 1u << 4;
    if (key == "priority") return r.text(v, t.priority), 1u << 5;
    if (key == "completed") return r.flag(v, t.completed), 1u << 6;
    if (key == "createdAt") return r.text(v, t.created_at), 1u << 7;
    // Optional: absent and null are none.
    if (key == "completedAt") return r.maybe_text(v, t.completed_at), 0;
    if (key == "remindAt") return r.maybe_text(v, t.remind_at), 0;
    if (key == "repeat") return r.maybe_text(v, t.repeat), 0;
    return 0;
  });
  if (!read) return std::nullopt;
  return t;
}

std::optional<Note> read_note(element value) {
  Note n;
  const bool read = read_members(value, 0b111111, [&](MemberReader& r, std::string_view key, element v) -> std::uint32_t {
    if (key == "id") return r.text(v, n.id), 1u << 0;
    if (key == "projectId") return r.text(v, n.project_id), 1u << 1;
    if (key == "title") return r.text(v, n.title), 1u << 2;
    if (key == "body") return r.text(v, n.body), 1u << 3;
    if (key == "createdAt") return r.text(v, n.created_at), 1u << 4;
    if (key == "updatedAt") return r.text(v, n.updated_at), 1u << 5;
    return 0;
  });
  if (!read) return std::nullopt;
  return n;
}

template <typename Record, typename ReadOne>
bool read_list(element value, std::vector<Record>& out, ReadOne read_one) {
  simdjson::dom::array array;
  if (value.get_array().get(array)) return false;
  out.reserve(array.size());
  for (element item : array) {
    auto record = read_one(item);
    if (!record) return false;
    out.push_back(std::move(*record));
  }
  return true;
}

}  // namespace

bool is_plain_json_text(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  // Escapes are rare in a workspace: only texts with quotes, backslashes or
  // line breaks hold them.
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 2)) {
    if (at + 3 < text.size() && text[at + 1] == 'u' && is_hex_surrogate_lead(text[at + 2], text[at + 3])) {
      return false;
    }
  }
  return true;
}

bool has_duplicate_keys(element value) {
  if (simdjson::dom::array array; !value.get_array().get(array)) {
    for (element item : array) {
      if (has_duplicate_keys(item)) return true;
    }
    return false;
  }
  simdjson::dom::object object;
  if (value.get_object().get(object)) return false;
  // A record has a dozen keys: comparing each with those before it is
  // cheaper than sorting them; large objects are sorted.
  std::array<std::string_view, 16> few;
  std::vector<std::string_view> many;
  std::size_t count = 0;
  for (auto field : object) {
    if (has_duplicate_keys(field.value)) return true;
    if (count < few.size()) {
      if (std::find(few.begin(), few.begin() + static_cast<std::ptrdiff_t>(count), field.key) !=
          few.begin() + static_cast<std::ptrdiff_t>(count)) {
        return true;
      }
      few[count] = field.key;
    } else {
      if (many.empty()) many.assign(few.begin(), few.end());
      many.push_back(field.key);
    }
    ++count;
  }
  if (many.empty()) return false;
  std::ranges::sort(many);
  return std::ranges::adjacent_find(many) != many.end();
}

std::optional<AppData> read_workspace_element(element value) {
  simdjson::dom::object object;
  if (value.get_object().get(object)) return std::nullopt;
  AppData data;
  bool projects = false, tasks = false;
  for (auto member : object) {
    if (member.key == "projects") {
      if (!read_list(member.value, data.projects, read_project)) return std::nullopt;
      projects = true;
    } else if (member.key == "tasks") {
      if (!read_list(member.value, data.tasks, read_task)) return std::nullopt;
      tasks = true;
    } else if (member.key == "notes") {
      if (!read_list(member.value, data.notes, read_note)) return std::nullopt;
    }
  }
  if (!projects || !tasks) return std::nullopt;
  return data;
}

}  // namespace tickwell::storage
