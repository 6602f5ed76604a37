// Taking request files out of the inbox folder.
#include "inbox.hpp"

#include <algorithm>
#include <cstddef>
#include <system_error>

#include "diagnostics.hpp"
#include "file_io.hpp"
#include "inbox_checks.hpp"
#include "records_json.hpp"
#include "utf8.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFilesPerCall = 50;

// The part of a name after its last dot; a name whose only dot leads it has none.
std::optional<std::string_view> extension_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool is_json_extension(std::string_view extension) {
  constexpr std::string_view json = "json";
  return std::ranges::equal(extension, json, [](char a, char b) {
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    return a == b;
  });
}

// Regular files (a link counts by its target) whose extension is "json" in any case.
std::vector<fs::path> waiting_requests(const fs::path& inbox) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(inbox, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().native();
    auto extension = extension_of(name);
    if (!extension || !is_json_extension(*extension)) continue;
    std::error_code status_error;
    if (!it->is_regular_file(status_error)) continue;
    files.push_back(it->path());
  }
  std::ranges::sort(files, {}, [](const fs::path& p) -> const std::string& { return p.native(); });
  return files;
}

// Read whole and required to be UTF-8 text; the error says why not.
std::expected<std::string, std::string> read_text(const fs::path& file) {
  auto bytes = read_file(file, kInboxRequestLimit);
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) return std::unexpected(std::string("the file is not valid UTF-8 text"));
  return bytes;
}

std::optional<InboxEntry> read_request(const std::string& text) {
  auto document = parse_json_strict(text);
  if (!document) return std::nullopt;
  auto entry = inbox_entry_from_json(*document);
  if (!entry || !is_valid_request(*entry)) return std::nullopt;
  return std::move(*entry);
}

// "note.JSON" becomes "note.json.invalid": the stem stays, the extension is replaced.
void mark_invalid(const fs::path& file) {
  const std::string name = file.filename().native();
  const std::string renamed = name.substr(0, name.rfind('.') + 1) + "json.invalid";
  std::error_code ignored;
  fs::rename(file, file.parent_path() / renamed, ignored);
}

// Moves an accepted file into "processed"; one that can't be moved is deleted,
// so that its request is handed over only once.
void move_to_processed(const Context& context, const fs::path& file) {
  std::error_code ec;
  const fs::path processed = file.parent_path() / "processed";
  fs::create_directories(processed, ec);
  if (!ec) {
    std::string name = file.filename().native();
    if (name.empty()) name = "task.json";
    fs::rename(file, processed / (std::to_string(now_epoch(context)) + "-" + name), ec);
  }
  if (ec) {
    std::error_code ignored;
    fs::remove(file, ignored);
  }
}

}  // namespace

std::expected<std::vector<InboxEntry>, std::string> take_inbox_entries(const Context& context) {
  if (!context.data_dir) return std::unexpected(context.data_dir.error());
  const fs::path inbox = *context.data_dir / "inbox";
  std::error_code ec;
  fs::create_directories(inbox, ec);
  if (ec) return std::unexpected("Could not create the inbox folder: " + ec.message());

  std::vector<fs::path> files = waiting_requests(inbox);
  if (files.size() > kFilesPerCall) files.resize(kFilesPerCall);

  std::vector<InboxEntry> accepted;
  for (const fs::path& file : files) {
    auto text = read_text(file);
    if (!text) {
      write_diagnostic("Tickwell inbox file skipped: " + file.string() + " (" + text.error() + ")");
      continue;
    }
    auto entry = read_request(*text);
    if (!entry) {
      mark_invalid(file);
      continue;
    }
    entry->source = to_valid_utf8(file.filename().native());
    accepted.push_back(std::move(*entry));
    move_to_processed(context, file);
  }
  return accepted;
}

}  // namespace tickwell::storage
