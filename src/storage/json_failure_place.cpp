// A second, event-driven pass over a JSON text that failed to read: it keeps
// the path of open objects and arrays and the id and title of each open
// object, and stops where the reading failed.
#include "json_failure_place.hpp"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "record_names.hpp"

namespace tickwell::storage {
namespace {

using Json = nlohmann::json;

struct Frame {
  bool array = false;
  std::size_t elements = 0;  // arrays: values started so far
  std::string key;           // objects: the key whose value is being read, if any
  std::set<std::string, std::less<>> keys;
  std::string id;
  std::string title;  // "title", or a project's "name"
};

// The event handler for nlohmann's sax_parse. It never builds the document.
struct PlaceFinder {
  std::vector<Frame> open;

  bool null() { return value_done(); }
  bool boolean(bool) { return value_done(); }
  bool number_integer(Json::number_integer_t) { return value_done(); }
  bool number_unsigned(Json::number_unsigned_t) { return value_done(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return value_done(); }
  bool binary(Json::binary_t&) { return value_done(); }

  bool string(Json::string_t& value) {
    value_started();
    if (!open.empty() && !open.back().array) {
      Frame& object = open.back();
      if (object.key == "id") object.id = value;
      if (object.key == "title" || object.key == "name") object.title = value;
    }
    return value_done();
  }

  bool start_object(std::size_t) {
    value_started();
    open.emplace_back();
    return true;
  }
  bool start_array(std::size_t) {
    value_started();
    open.emplace_back().array = true;
    return true;
  }
  bool end_object() { return container_done(); }
  bool end_array() { return container_done(); }

  bool key(Json::string_t& name) {
    Frame& object = open.back();
    object.key = name;
    // A key given twice is where the strict reading stops.
    return object.keys.insert(name).second;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  void value_started() {
    if (!open.empty() && open.back().array) ++open.back().elements;
  }
  // A finished value leaves its object between keys.
  bool value_done() {
    if (!open.empty() && !open.back().array) open.back().key.clear();
    return true;
  }
  bool container_done() {
    open.pop_back();
    return value_done();
  }
};

std::string path_of(const std::vector<Frame>& open) {
  std::string path;
  for (const Frame& frame : open) {
    if (frame.array) {
      if (frame.elements > 0) path += "[" + std::to_string(frame.elements - 1) + "]";
    } else if (!frame.key.empty()) {
      if (!path.empty()) path += ".";
      path += frame.key;
    }
  }
  return path;
}

// The innermost open object that is an element of a list "projects", "tasks"
// or "notes", named; empty when there is none.
std::string record_around(const std::vector<Frame>& open) {
  for (std::size_t i = open.size(); i-- > 2;) {
    const Frame& record = open[i];
    const Frame& list = open[i - 1];
    const Frame& owner = open[i - 2];
    if (record.array || !list.array || owner.array) continue;
    const std::string_view kind = record_kind_of_list(owner.key);
    if (!kind.empty()) return record_name(kind, record.id, record.title);
  }
  return {};
}

}  // namespace

std::string json_failure_place(std::string_view text) {
  PlaceFinder finder;
  try {
    if (Json::sax_parse(text.begin(), text.end(), &finder)) return {};
  } catch (const std::exception&) {
    // Only an allocation can fail here; the place stays unknown.
    return {};
  }
  const std::string path = path_of(finder.open);
  const std::string record = record_around(finder.open);
  if (path.empty()) return record.empty() ? std::string() : "in " + record;
  return record.empty() ? "at '" + path + "'" : "in " + record + ", at '" + path + "'";
}

}  // namespace tickwell::storage
