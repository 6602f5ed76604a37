#include "workspace_text.hpp"

#include <string_view>
#include <vector>

#include "json_text.hpp"

namespace tickwell::storage {
namespace {

struct CompactWriter {
  std::string& out;
  bool bad_text = false;

  void member(std::string_view name, std::string_view value, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += name;
    out += "\":";
    if (!append_json_string(out, value)) bad_text = true;
  }

  void optional_member(std::string_view name, const std::optional<std::string>& value) {
    if (value) return member(name, *value);
    out += ",\"";
    out += name;
    out += "\":null";
  }

  template <typename Record, typename WriteRecord>
  void list(std::string_view name, const std::vector<Record>& records, WriteRecord write_record) {
    out += '"';
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (i > 0) out += ',';
      out += '{';
      write_record(records[i]);
      out += '}';
    }
    out += ']';
  }

  void project(const Project& p) {
    member("id", p.id, true);
    member("name", p.name);
    member("description", p.description);
    member("notes", p.notes);
    member("color", p.color);
    member("createdAt", p.created_at);
  }

  void task(const Task& t) {
    member("id", t.id, true);
    member("projectId", t.project_id);
    member("title", t.title);
    member("note", t.note);
    member("dueDate", t.due_date);
    member("priority", t.priority);
    out += t.completed ? ",\"completed\":true" : ",\"completed\":false";
    member("createdAt", t.created_at);
    if (t.completed_at) {
      member("completedAt", *t.completed_at);
    } else {
      out += ",\"completedAt\":null";
    }
    optional_member("remindAt", t.remind_at);
    optional_member("repeat", t.repeat);
  }

  void note(const Note& n) {
    member("id", n.id, true);
    member("projectId", n.project_id);
    member("title", n.title);
    member("body", n.body);
    member("createdAt", n.created_at);
    member("updatedAt", n.updated_at);
  }
};

// Room for the records' texts and their keys, so the text grows once.
std::size_t estimate(const AppData& data) {
  std::size_t size = 64;
  for (const Project& p : data.projects) {
    size += 96 + p.id.size() + p.name.size() + p.description.size() + p.notes.size() + p.color.size() +
            p.created_at.size();
  }
  for (const Task& t : data.tasks) {
    size += 150 + t.id.size() + t.project_id.size() + t.title.size() + t.note.size() + t.due_date.size() +
            t.priority.size() + t.created_at.size() + (t.completed_at ? t.completed_at->size() : 0) +
            (t.remind_at ? t.remind_at->size() : 0) + (t.repeat ? t.repeat->size() : 0);
  }
  for (const Note& n : data.notes) {
    size += 96 + n.id.size() + n.project_id.size() + n.title.size() + n.body.size() + n.created_at.size() +
            n.updated_at.size();
  }
  return size;
}

}  // namespace

std::expected<void, std::string> append_workspace_json(std::string& out, const AppData& data) {
  out.reserve(out.size() + estimate(data));
  CompactWriter w{out};
  out += '{';
  w.list("projects", data.projects, [&](const Project& p) { w.project(p); });
  out += ',';
  w.list("tasks", data.tasks, [&](const Task& t) { w.task(t); });
  out += ',';
  w.list("notes", data.notes, [&](const Note& n) { w.note(n); });
  out += '}';
  if (w.bad_text) return std::unexpected(std::string("the workspace holds text that is not valid UTF-8"));
  return {};
}

}  // namespace tickwell::storage
