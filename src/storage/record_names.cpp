// Names of workspace records for error texts.
#include "record_names.hpp"

#include <cstddef>

namespace tickwell::storage {
namespace {

constexpr std::size_t kTitleCharacters = 40;

// The first `limit` characters of UTF-8 text, and "…" when that cut something
// off. Counting lead bytes keeps a character whole.
std::string shortened(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    if (continuation) continue;
    if (characters == limit) return std::string(text.substr(0, i)) + "…";
    ++characters;
  }
  return std::string(text);
}

}  // namespace

std::string record_name(std::string_view kind, std::string_view id, std::string_view title) {
  std::string name(kind);
  if (!id.empty()) name += " '" + std::string(id) + "'";
  if (!title.empty()) name += " \"" + shortened(title, kTitleCharacters) + "\"";
  return name;
}

std::string record_name(const Project& project, bool with_title) {
  return record_name("project", project.id, with_title ? project.name : "");
}

std::string record_name(const Task& task, bool with_title) {
  return record_name("task", task.id, with_title ? task.title : "");
}

std::string record_name(const Note& note, bool with_title) {
  return record_name("note", note.id, with_title ? note.title : "");
}

std::string_view record_kind_of_list(std::string_view list) {
  if (list == "projects") return "project";
  if (list == "tasks") return "task";
  if (list == "notes") return "note";
  return {};
}

}  // namespace tickwell::storage
