/*
 * Reads a save request in one chain of checks that gives up with nullopt at the first mismatch:
 * plain JSON text, a clean parse without duplicate keys, the command name, then the arguments. The
 * workspace goes to the storage reader and the list to read_texts, and both must succeed for a
 * result.
 */
#include "save_request.hpp"

#include <simdjson.h>

#include "storage/workspace_reader.hpp"

namespace tickwell {
namespace {

using simdjson::dom::element;

// An absent or null member is not given, as the command's arguments read it.
std::optional<element> given(simdjson::dom::object object, std::string_view key) {
  element value;
  if (object.at_key(key).get(value) || value.is_null()) return std::nullopt;
  return value;
}

// An absent list gives an empty one; nullopt means a malformed list, and a single item that isn't
// a string is enough for that.
std::optional<std::vector<std::string>> read_texts(std::optional<element> value) {
  std::vector<std::string> texts;
  if (!value) return texts;
  simdjson::dom::array array;
  if (value->get_array().get(array)) return std::nullopt;
  for (element item : array) {
    std::string_view text;
    if (item.get_string().get(text)) return std::nullopt;
    texts.emplace_back(text);
  }
  return texts;
}

}  // namespace

std::optional<SaveRequest> read_save_request(std::string_view text) {
  if (!storage::is_plain_json_text(text)) return std::nullopt;
  // Elements are views into the parser's document, so the parser must outlive each use of root,
  // args and data.
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  element root;
  if (parser.parse(padded).get(root) || storage::has_duplicate_keys(root)) return std::nullopt;
  simdjson::dom::object request;
  if (root.get_object().get(request)) return std::nullopt;
  std::string_view command;
  if (request.at_key("cmd").get_string().get(command) || command != "save_data") return std::nullopt;
  simdjson::dom::object args;
  if (request.at_key("args").get_object().get(args)) return std::nullopt;
  const auto data = given(args, "data");
  if (!data) return std::nullopt;
  auto workspace = storage::read_workspace_element(*data);
  if (!workspace) return std::nullopt;
  auto handled = read_texts(given(args, "inboxRequests"));
  if (!handled) return std::nullopt;
  return SaveRequest{std::move(*workspace), std::move(*handled)};
}

}  // namespace tickwell
