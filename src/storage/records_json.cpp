// Strict JSON reading of the records and writing in declared key order.
#include "records_json.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json_failure_place.hpp"
#include "record_names.hpp"

namespace tickwell::storage {
namespace {

// nlohmann's messages start with an id such as "[json.exception.parse_error.101] ",
// which says nothing to a reader, so it is dropped.
std::string plain_message(const char* what) {
  std::string text = what;
  if (text.starts_with("[json.exception.")) {
    if (auto end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

// Where a record sits in the document; spelled out only when an error needs it.
struct Where {
  const char* list = nullptr;  // null for a top-level object
  std::size_t index = 0;

  std::string element() const { return std::string(list) + "[" + std::to_string(index) + "]"; }
  std::string key(std::string_view name) const {
    return list ? element() + "." + std::string(name) : std::string(name);
  }
};

std::string missing(const Where& where, std::string_view name) {
  return "missing key '" + where.key(name) + "'";
}
std::string wrong_type(const Where& where, std::string_view name, std::string_view expected) {
  return "'" + where.key(name) + "' must be " + std::string(expected);
}

const SortedJson* find(const SortedJson& object, std::string_view name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// Reads the fields of one object in turn and keeps the first error; the
// record readers stay a flat list of fields in declared order.
struct FieldReader {
  const SortedJson& object;
  Where where;
  std::optional<std::string> error;

  // Required string; null and every other type are wrong.
  void text(std::string& out, std::string_view name) {
    if (error) return;
    const SortedJson* value = find(object, name);
    if (!value) return fail(missing(where, name));
    if (!value->is_string()) return fail(wrong_type(where, name, "a string"));
    out = value->get_ref<const std::string&>();
  }
  // Absent gives the empty string; null and every other type are wrong.
  void text_or_empty(std::string& out, std::string_view name) {
    if (error) return;
    const SortedJson* value = find(object, name);
    if (!value) return out.clear();
    if (!value->is_string()) return fail(wrong_type(where, name, "a string"));
    out = value->get_ref<const std::string&>();
  }
  // Absent and null both give none.
  void maybe_text(std::optional<std::string>& out, std::string_view name) {
    if (error) return;
    const SortedJson* value = find(object, name);
    if (!value || value->is_null()) return out.reset();
    if (!value->is_string()) return fail(wrong_type(where, name, "a string or null"));
    out = value->get_ref<const std::string&>();
  }
  // Only the literals true and false; 0 and 1 are wrong.
  void flag(bool& out, std::string_view name) {
    if (error) return;
    const SortedJson* value = find(object, name);
    if (!value) return fail(missing(where, name));
    if (!value->is_boolean()) return fail(wrong_type(where, name, "true or false"));
    out = value->get<bool>();
  }

 private:
  void fail(std::string text) { error = std::move(text); }
};

template <typename Record>
std::expected<Record, std::string> finish(Record&& record, FieldReader& reader) {
  if (reader.error) return std::unexpected(std::move(*reader.error));
  return std::move(record);
}

// A text field of a record as written, or empty when it is absent or not a string.
std::string_view text_field(const SortedJson& object, std::string_view name) {
  const SortedJson* value = find(object, name);
  return value && value->is_string() ? std::string_view(value->get_ref<const std::string&>()) : std::string_view();
}

// Like finish, for a workspace record: the error also names the record, by
// its id and title as far as they can be read, so that a refused workspace
// says which record stopped it.
template <typename Record>
std::expected<Record, std::string> finish_record(Record&& record, FieldReader& reader, std::string_view kind,
                                                 std::string_view title_key) {
  if (!reader.error) return std::move(record);
  const SortedJson& object = reader.object;
  return std::unexpected(*reader.error + " (in " +
                         record_name(kind, text_field(object, "id"), text_field(object, title_key)) + ")");
}

// A reading error followed by where in the text it happened, when that is known.
std::string placed(std::string message, std::string_view text) {
  const std::string place = json_failure_place(text);
  return place.empty() ? message : message + " (" + place + ")";
}

std::expected<Project, std::string> read_project(const SortedJson& value, const Where& where) {
  if (!value.is_object()) return std::unexpected("'" + where.element() + "' must be an object");
  Project project;
  FieldReader r{value, where, {}};
  r.text(project.id, "id");
  r.text(project.name, "name");
  r.text(project.description, "description");
  r.text_or_empty(project.notes, "notes");
  r.text(project.color, "color");
  r.text(project.created_at, "createdAt");
  return finish_record(std::move(project), r, "project", "name");
}

std::expected<Task, std::string> read_task(const SortedJson& value, const Where& where) {
  if (!value.is_object()) return std::unexpected("'" + where.element() + "' must be an object");
  Task task;
  FieldReader r{value, where, {}};
  r.text(task.id, "id");
  r.text(task.project_id, "projectId");
  r.text(task.title, "title");
  r.text(task.note, "note");
  r.text(task.due_date, "dueDate");
  r.text(task.priority, "priority");
  r.flag(task.completed, "completed");
  r.text(task.created_at, "createdAt");
  r.maybe_text(task.completed_at, "completedAt");
  r.maybe_text(task.remind_at, "remindAt");
  r.maybe_text(task.repeat, "repeat");
  return finish_record(std::move(task), r, "task", "title");
}

std::expected<Note, std::string> read_note(const SortedJson& value, const Where& where) {
  if (!value.is_object()) return std::unexpected("'" + where.element() + "' must be an object");
  Note note;
  FieldReader r{value, where, {}};
  r.text(note.id, "id");
  r.text(note.project_id, "projectId");
  r.text(note.title, "title");
  r.text(note.body, "body");
  r.text(note.created_at, "createdAt");
  r.text(note.updated_at, "updatedAt");
  return finish_record(std::move(note), r, "note", "title");
}

template <typename Record, typename ReadOne>
std::expected<std::vector<Record>, std::string> read_list(const SortedJson& array,
                                                          const char* name, ReadOne read_one) {
  if (!array.is_array()) return std::unexpected("'" + std::string(name) + "' must be an array");
  std::vector<Record> records;
  records.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    auto record = read_one(array[i], Where{name, i});
    if (!record) return std::unexpected(std::move(record.error()));
    records.push_back(std::move(*record));
  }
  return records;
}

OrderedJson optional_to_json(const std::optional<std::string>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

template <typename Json>
std::expected<std::string, std::string> dump_checked(const Json& value, int indent) {
  try {
    return value.dump(indent, ' ', false, nlohmann::detail::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(plain_message(e.what()));
  } catch (const std::exception& e) {  // allocation failure
    return std::unexpected(std::string(e.what()));
  }
}

// Builds the document from nlohmann's parse events, as its own tree builder
// does, and checks each object's keys as they come: a key already in the
// object being built is a duplicate. The lookup is the object's own, so the
// check costs one search per key and nothing per finished object.
struct StrictTreeBuilder {
  SortedJson& root;
  // The arrays and objects being built, innermost last.
  std::vector<SortedJson*> open = {};
  // In an object: the place of the value that follows the last key.
  SortedJson* slot = nullptr;
  std::optional<std::string> duplicate = {};
  std::optional<std::string> error = {};
  SortedJson* last = nullptr;  // the value placed most recently

  bool null() { return place(nullptr); }
  bool boolean(bool value) { return place(value); }
  bool number_integer(SortedJson::number_integer_t value) { return place(value); }
  bool number_unsigned(SortedJson::number_unsigned_t value) { return place(value); }
  bool number_float(SortedJson::number_float_t value, const SortedJson::string_t&) { return place(value); }
  bool string(SortedJson::string_t& value) { return place(value); }
  bool binary(SortedJson::binary_t& value) { return place(SortedJson::binary(value)); }

  bool start_object(std::size_t) {
    place(SortedJson::value_t::object);
    open.push_back(last);
    return true;
  }
  bool key(SortedJson::string_t& name) {
    auto& members = open.back()->get_ref<SortedJson::object_t&>();
    auto [at, added] = members.try_emplace(name);
    // The parser would keep the last of two equal keys; the first one found is named.
    if (!added && !duplicate) duplicate = name;
    slot = &at->second;
    return true;
  }
  bool end_object() {
    open.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    place(SortedJson::value_t::array);
    open.push_back(last);
    return true;
  }
  bool end_array() {
    open.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) {
    error = failure.what();
    return false;
  }

  template <typename Value>
  bool place(Value&& value) {
    if (open.empty()) {
      root = SortedJson(std::forward<Value>(value));
      last = &root;
    } else if (open.back()->is_array()) {
      auto& elements = open.back()->get_ref<SortedJson::array_t&>();
      elements.emplace_back(std::forward<Value>(value));
      last = &elements.back();
    } else {
      *slot = SortedJson(std::forward<Value>(value));
      last = slot;
    }
    return true;
  }
};

}  // namespace

std::expected<SortedJson, std::string> parse_json_strict(std::string_view text) {
  // The parser takes a NUL byte for the end of the input, so that text after
  // one would pass unseen; no JSON text holds one (in strings it is escaped).
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    // Read up to the NUL, the text fails there, inside whatever is open.
    return std::unexpected(placed("a NUL byte at position " + std::to_string(nul), text.substr(0, nul)));
  }
  try {
    SortedJson value;
    StrictTreeBuilder builder{value};
    // Strict mode: text after the value is an error; the lexer rejects bytes
    // that are not UTF-8 and unpaired surrogate escapes.
    SortedJson::sax_parse(text.begin(), text.end(), &builder, SortedJson::input_format_t::json,
                          /*strict=*/true, /*ignore_comments=*/false);
    if (builder.error) return std::unexpected(placed(plain_message(builder.error->c_str()), text));
    if (builder.duplicate) return std::unexpected(placed("duplicate key '" + *builder.duplicate + "'", text));
    return value;
  } catch (const std::exception& e) {  // allocation failure
    return std::unexpected(std::string(e.what()));
  }
}

namespace {

// The code unit of a \uXXXX escape at `at`, or none.
std::optional<unsigned> unicode_escape(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string with_lone_surrogates_replaced(std::string_view text) {
  std::string out(text);
  // A backslash outside a string is malformed whatever follows, so escapes
  // can be found without tracking where strings begin and end.
  for (std::size_t i = 0; i < out.size();) {
    if (out[i] != '\\') {
      ++i;
      continue;
    }
    const auto unit = unicode_escape(out, i);
    if (!unit) {
      i += 2;  // an escaped character, such as \\ itself
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const auto next = unicode_escape(out, i + 6);
      if (next && is_low_surrogate(*next)) {
        i += 12;
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) out.replace(i, 6, "\\ufffd");
    i += 6;
  }
  return out;
}

std::expected<AppData, std::string> app_data_from_json(const SortedJson& value) {
  if (!value.is_object()) return std::unexpected(std::string("the workspace must be an object"));
  const SortedJson* projects = find(value, "projects");
  if (!projects) return std::unexpected(std::string("missing key 'projects'"));
  const SortedJson* tasks = find(value, "tasks");
  if (!tasks) return std::unexpected(std::string("missing key 'tasks'"));

  AppData data;
  auto project_list = read_list<Project>(*projects, "projects", read_project);
  if (!project_list) return std::unexpected(std::move(project_list.error()));
  data.projects = std::move(*project_list);

  auto task_list = read_list<Task>(*tasks, "tasks", read_task);
  if (!task_list) return std::unexpected(std::move(task_list.error()));
  data.tasks = std::move(*task_list);

  if (const SortedJson* notes = find(value, "notes")) {
    auto note_list = read_list<Note>(*notes, "notes", read_note);
    if (!note_list) return std::unexpected(std::move(note_list.error()));
    data.notes = std::move(*note_list);
  }
  return data;
}

namespace {

std::expected<std::vector<std::string>, std::string> read_ids(const SortedJson& array, const std::string& name) {
  if (!array.is_array()) return std::unexpected("'" + name + "' must be an array");
  std::vector<std::string> ids;
  ids.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (!array[i].is_string()) return std::unexpected("'" + name + "[" + std::to_string(i) + "]' must be a string");
    ids.push_back(array[i].get<std::string>());
  }
  return ids;
}

std::expected<std::vector<Placement>, std::string> read_placements(const SortedJson& array, const std::string& name) {
  if (!array.is_array()) return std::unexpected("'" + name + "' must be an array");
  std::vector<Placement> placements;
  placements.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    const std::string element = name + "[" + std::to_string(i) + "]";
    const SortedJson& entry = array[i];
    if (!entry.is_object()) return std::unexpected("'" + element + "' must be an object");
    const SortedJson* id = find(entry, "id");
    if (!id) return std::unexpected("missing key '" + element + ".id'");
    if (!id->is_string()) return std::unexpected("'" + element + ".id' must be a string");
    Placement placement{.id = id->get<std::string>(), .after = std::nullopt};
    // "after" is required: null places the record first.
    const SortedJson* after = find(entry, "after");
    if (!after) return std::unexpected("missing key '" + element + ".after'");
    if (after->is_string()) {
      placement.after = after->get<std::string>();
    } else if (!after->is_null()) {
      return std::unexpected("'" + element + ".after' must be a string or null");
    }
    placements.push_back(std::move(placement));
  }
  return placements;
}

template <typename Record, typename ReadOne>
std::expected<ListChange<Record>, std::string> read_list_change(const SortedJson& change, const char* list,
                                                                ReadOne read_one) {
  ListChange<Record> out;
  const SortedJson* part = find(change, list);
  if (!part || part->is_null()) return out;
  if (!part->is_object()) return std::unexpected("'" + std::string(list) + "' must be an object");
  const std::string prefix = std::string(list) + ".";
  if (const SortedJson* put = find(*part, "put"); put && !put->is_null()) {
    const std::string name = prefix + "put";
    auto records = read_list<Record>(*put, name.c_str(), read_one);
    if (!records) return std::unexpected(std::move(records.error()));
    out.put = std::move(*records);
  }
  if (const SortedJson* remove = find(*part, "remove"); remove && !remove->is_null()) {
    auto ids = read_ids(*remove, prefix + "remove");
    if (!ids) return std::unexpected(std::move(ids.error()));
    out.remove = std::move(*ids);
  }
  if (const SortedJson* place = find(*part, "place"); place && !place->is_null()) {
    auto placements = read_placements(*place, prefix + "place");
    if (!placements) return std::unexpected(std::move(placements.error()));
    out.place = std::move(*placements);
  }
  return out;
}

}  // namespace

std::expected<WorkspaceChange, std::string> workspace_change_from_json(const SortedJson& value) {
  if (!value.is_object()) return std::unexpected(std::string("the change must be an object"));
  WorkspaceChange change;
  auto projects = read_list_change<Project>(value, "projects", read_project);
  if (!projects) return std::unexpected(std::move(projects.error()));
  change.projects = std::move(*projects);
  auto tasks = read_list_change<Task>(value, "tasks", read_task);
  if (!tasks) return std::unexpected(std::move(tasks.error()));
  change.tasks = std::move(*tasks);
  auto notes = read_list_change<Note>(value, "notes", read_note);
  if (!notes) return std::unexpected(std::move(notes.error()));
  change.notes = std::move(*notes);
  return change;
}

std::expected<InboxEntry, std::string> inbox_entry_from_json(const SortedJson& value) {
  if (!value.is_object()) return std::unexpected(std::string("the request must be an object"));
  InboxEntry entry;
  FieldReader r{value, Where{}, {}};
  r.text_or_empty(entry.id, "id");
  r.text_or_empty(entry.action, "action");
  r.maybe_text(entry.project, "project");
  r.maybe_text(entry.title, "title");
  r.maybe_text(entry.note, "note");
  r.maybe_text(entry.due_date, "dueDate");
  r.maybe_text(entry.priority, "priority");
  r.maybe_text(entry.repeat, "repeat");
  r.maybe_text(entry.remind_at, "remindAt");
  r.text_or_empty(entry.source, "source");
  return finish(std::move(entry), r);
}

OrderedJson to_json(const Project& project) {
  OrderedJson out = OrderedJson::object();
  out["id"] = project.id;
  out["name"] = project.name;
  out["description"] = project.description;
  out["notes"] = project.notes;
  out["color"] = project.color;
  out["createdAt"] = project.created_at;
  return out;
}

OrderedJson to_json(const Task& task) {
  OrderedJson out = OrderedJson::object();
  out["id"] = task.id;
  out["projectId"] = task.project_id;
  out["title"] = task.title;
  out["note"] = task.note;
  out["dueDate"] = task.due_date;
  out["priority"] = task.priority;
  out["completed"] = task.completed;
  out["createdAt"] = task.created_at;
  out["completedAt"] = optional_to_json(task.completed_at);
  out["remindAt"] = optional_to_json(task.remind_at);
  out["repeat"] = optional_to_json(task.repeat);
  return out;
}

OrderedJson to_json(const Note& note) {
  OrderedJson out = OrderedJson::object();
  out["id"] = note.id;
  out["projectId"] = note.project_id;
  out["title"] = note.title;
  out["body"] = note.body;
  out["createdAt"] = note.created_at;
  out["updatedAt"] = note.updated_at;
  return out;
}

OrderedJson to_json(const AppData& data) {
  auto list = [](const auto& records) {
    OrderedJson array = OrderedJson::array();
    array.get_ref<OrderedJson::array_t&>().reserve(records.size());
    for (const auto& record : records) array.push_back(to_json(record));
    return array;
  };
  OrderedJson out = OrderedJson::object();
  out["projects"] = list(data.projects);
  out["tasks"] = list(data.tasks);
  out["notes"] = list(data.notes);
  return out;
}

OrderedJson to_json(const InboxEntry& entry) {
  OrderedJson out = OrderedJson::object();
  out["id"] = entry.id;
  out["action"] = entry.action;
  out["project"] = optional_to_json(entry.project);
  out["title"] = optional_to_json(entry.title);
  out["note"] = optional_to_json(entry.note);
  out["dueDate"] = optional_to_json(entry.due_date);
  out["priority"] = optional_to_json(entry.priority);
  out["repeat"] = optional_to_json(entry.repeat);
  out["remindAt"] = optional_to_json(entry.remind_at);
  out["source"] = entry.source;
  return out;
}

OrderedJson to_json(const TakenRequest& taken) {
  OrderedJson out = to_json(taken.entry);
  out["request"] = taken.key;
  return out;
}

OrderedJson to_json(const SyncState& state) {
  OrderedJson out = OrderedJson::object();
  out["folder"] = optional_to_json(state.folder);
  out["lastSeen"] = state.last_seen;
  out["remoteSavedAt"] =
      state.remote_saved_at ? OrderedJson(*state.remote_saved_at) : OrderedJson(nullptr);
  out["remoteDevice"] = optional_to_json(state.remote_device);
  return out;
}

std::expected<std::string, std::string> dump_json(const OrderedJson& value, int indent) {
  return dump_checked(value, indent);
}

std::expected<std::string, std::string> dump_json(const SortedJson& value, int indent) {
  return dump_checked(value, indent);
}

}  // namespace tickwell::storage
