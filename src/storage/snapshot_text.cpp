// Writing the snapshot text field by field, in the sorted key order of each record.
#include "snapshot_text.hpp"

#include <optional>

#include "json_text.hpp"

namespace tickwell::storage {
namespace {

// Appends to one text and remembers the first string that isn't UTF-8.
struct Writer {
  std::string out;
  // Never reset once set: writing carries on after a bad string, and render_snapshot checks the
  // flag once at the end.
  bool bad_text = false;

  void indent(int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

  void string(std::string_view text) {
    if (!append_json_string(out, text)) bad_text = true;
  }

  // One member: indentation, key, and the separator before the value.
  void key(int level, std::string_view name, bool first) {
    // The comma goes in front of every member but the first, so nothing has to be removed after
    // the last one. Exactly one member per object may pass `first`.
    if (!first) out += ",\n";
    indent(level);
    // Names are written without escaping, which holds only while callers pass plain literals.
    out += '"';
    out += name;
    out += "\": ";
  }
  void text_member(int level, std::string_view name, std::string_view value, bool first = false) {
    key(level, name, first);
    string(value);
  }

  void optional_member(int level, std::string_view name, const std::optional<std::string>& value) {
    key(level, name, false);
    if (value) {
      string(*value);
    } else {
      out += "null";
    }
  }

  // `level` is that of the key holding the list; braces go one level deeper and members two. For a
  // list at level 1, that is 4 spaces before each brace and 6 before each member.
  template <typename Record, typename WriteRecord>
  void list(int level, const std::vector<Record>& records, WriteRecord write_record) {
    // An empty list stays on one line, as dump(2) prints it; the general path would put a line
    // break between the brackets.
    if (records.empty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (i > 0) out += ",\n";
      indent(level + 1);
      out += "{\n";
      write_record(level + 2, records[i]);
      out += '\n';
      indent(level + 1);
      out += '}';
    }
    out += '\n';
    indent(level);
    out += ']';
  }

  // The calls stand in byte order of the keys, not in the order of the struct. A new field has to
  // go in at its sorted place or the text no longer matches the generic output.
  void project(int level, const Project& p) {
    text_member(level, "color", p.color, true);
    text_member(level, "createdAt", p.created_at);
    text_member(level, "description", p.description);
    text_member(level, "id", p.id);
    text_member(level, "name", p.name);
    text_member(level, "notes", p.notes);
  }

  // "completed" precedes "completedAt" because a prefix sorts before the longer key.
  void task(int level, const Task& t) {
    key(level, "completed", true);
    out += t.completed ? "true" : "false";
    optional_member(level, "completedAt", t.completed_at);
    text_member(level, "createdAt", t.created_at);
    text_member(level, "dueDate", t.due_date);
    text_member(level, "id", t.id);
    text_member(level, "note", t.note);
    text_member(level, "priority", t.priority);
    text_member(level, "projectId", t.project_id);
    optional_member(level, "remindAt", t.remind_at);
    optional_member(level, "repeat", t.repeat);
    text_member(level, "title", t.title);
  }

  void note(int level, const Note& n) {
    text_member(level, "body", n.body, true);
    text_member(level, "createdAt", n.created_at);
    text_member(level, "id", n.id);
    text_member(level, "projectId", n.project_id);
    text_member(level, "title", n.title);
    text_member(level, "updatedAt", n.updated_at);
  }
};

// A rough size of the text, so that it is allocated once.
std::size_t estimate(const AppData& data) {
  // Only note bodies are counted by length, the rest by a flat amount per record. One project, ten
  // tasks and five notes with 1000 bytes of bodies reserve 256 + 256 + 4000 + 1600 + 1000 = 7112
  // bytes. Too low a guess only costs a reallocation.
  return 256 + data.projects.size() * 256 + data.tasks.size() * 400 +
         data.notes.size() * 320 + [&] {
           std::size_t bodies = 0;
           for (const Note& n : data.notes) bodies += n.body.size();
           return bodies;
         }();
}

}  // namespace

std::expected<std::string, std::string> render_snapshot(const AppData& data,
                                                        std::uint64_t saved_at,
                                                        std::string_view device) {
  // The top-level members are sorted by key too: device, notes, projects, savedAt, tasks.
  Writer w;
  w.out.reserve(estimate(data));
  w.out += "{\n";
  w.text_member(1, "device", device, true);
  w.key(1, "notes", false);
  w.list(1, data.notes, [&](int level, const Note& n) { w.note(level, n); });
  w.key(1, "projects", false);
  w.list(1, data.projects, [&](int level, const Project& p) { w.project(level, p); });
  w.key(1, "savedAt", false);
  w.out += std::to_string(saved_at);
  w.key(1, "tasks", false);
  w.list(1, data.tasks, [&](int level, const Task& t) { w.task(level, t); });
  w.out += "\n}";
  if (w.bad_text) return std::unexpected(std::string("the workspace holds text that is not valid UTF-8"));
  // `out` is a member, so a plain return would copy the whole text; the move avoids that.
  return std::move(w.out);
}

}  // namespace tickwell::storage
