// Taking request files out of the inbox folder.
#include "inbox.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include <unistd.h>

#include "diagnostics.hpp"
#include "file_io.hpp"
#include "inbox_checks.hpp"
#include "records_json.hpp"
#include "utf8.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFilesPerCall = 50;
// The bytes one call may read, each file counted as at least kWorkPerFile
// (its listing, opening and checks), so that neither a few large files nor
// very many small unreadable ones make one call long.
constexpr std::uint64_t kWorkPerCall = 8ull * 1024 * 1024;
constexpr std::uint64_t kWorkPerFile = 4096;
// A request that doesn't parse and was changed this lately stays for the next call.
constexpr std::chrono::seconds kSettleTime{2};
// Numbered names tried before a file is taken to have no free name.
constexpr int kNameAttempts = 1000;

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

// The request in a parsed document, when it passes the checks.
std::optional<InboxEntry> checked_request(const SortedJson& document) {
  auto entry = inbox_entry_from_json(document);
  if (!entry || !is_valid_request(*entry)) return std::nullopt;
  return std::move(*entry);
}

// Changed so lately that another program may still be writing it.
bool still_being_written(const fs::path& file) {
  std::error_code ec;
  const auto changed = fs::last_write_time(file, ec);
  if (ec) return false;
  const auto age = fs::file_time_type::clock::now() - changed;
  return age < kSettleTime && age > -kSettleTime;
}

// The longest name the folder's file system takes.
std::size_t name_limit(const fs::path& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// The first `size` bytes of the text, less a character cut in two.
std::string_view cut_at_character(std::string_view text, std::size_t size) {
  if (size >= text.size()) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

// Moves the file into the folder under prefix + stem + suffix, or, when that
// name is taken, with "-1", "-2", ... after the stem. The stem is shortened to
// keep the name within the file-name limit. Never replaces a file. 0 when
// moved, else the errno of the failure (EEXIST when every name was taken).
int move_to_free_name(const fs::path& file, const fs::path& folder, std::string_view prefix,
                      std::string_view stem, std::string_view suffix) {
  const std::size_t limit = name_limit(folder);
  for (int number = 0; number < kNameAttempts; ++number) {
    const std::string counter = number == 0 ? "" : "-" + std::to_string(number);
    const std::size_t fixed = prefix.size() + counter.size() + suffix.size();
    if (fixed >= limit) return ENAMETOOLONG;
    std::string name(prefix);
    name += cut_at_character(stem, limit - fixed);
    name += counter;
    name += suffix;
    const int error = rename_no_replace(file, folder / name);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// "note.JSON" becomes "note.json.invalid": the stem stays, the extension is
// replaced. True when the file is gone from its place.
bool mark_invalid(const fs::path& file) {
  const std::string name = file.filename().native();
  const std::string_view stem = std::string_view(name).substr(0, name.rfind('.'));
  return move_to_free_name(file, file.parent_path(), "", stem, ".json.invalid") == 0;
}

// Moves an accepted file into "processed" under "{seconds}-{name}"; only a
// file that can't be moved under any name is deleted, so that its request is
// handed over only once.
void move_to_processed(const Context& context, const fs::path& file) {
  std::error_code ec;
  const fs::path processed = file.parent_path() / "processed";
  fs::create_directories(processed, ec);
  if (!ec) {
    std::string name = file.filename().native();
    if (name.empty()) name = "task.json";
    const std::size_t dot = name.rfind('.');
    const std::string_view whole = name;
    const std::string_view stem = dot == std::string::npos ? whole : whole.substr(0, dot);
    const std::string_view extension = dot == std::string::npos ? "" : whole.substr(dot);
    const std::string prefix = std::to_string(now_epoch(context)) + "-";
    if (move_to_free_name(file, processed, prefix, stem, extension) == 0) return;
  }
  std::error_code ignored;
  fs::remove(file, ignored);
}

}  // namespace

std::expected<std::vector<InboxEntry>, std::string> take_inbox_entries(const Context& context) {
  if (!context.data_dir) return std::unexpected(context.data_dir.error());
  const fs::path inbox = *context.data_dir / "inbox";
  std::error_code ec;
  fs::create_directories(inbox, ec);
  if (ec) return std::unexpected("Could not create the inbox folder: " + ec.message());

  const std::vector<fs::path> files = waiting_requests(inbox);

  // Only files that leave the inbox count toward the limit: files that stay
  // (unreadable, or still being written) must not hold back those behind
  // them. The bytes read bound the work of one call as well.
  std::vector<InboxEntry> accepted;
  std::size_t dealt_with = 0;
  std::uint64_t work = 0;
  for (const fs::path& file : files) {
    if (dealt_with == kFilesPerCall || work >= kWorkPerCall) break;
    auto text = read_text(file);
    work += std::max<std::uint64_t>(kWorkPerFile, text ? text->size() : 0);
    if (!text) {
      write_diagnostic("Tickwell inbox file skipped: " + file.string() + " (" + text.error() + ")");
      continue;
    }
    // A lone surrogate escape costs its character, not the whole request.
    auto document = parse_json_strict(with_lone_surrogates_replaced(*text));
    if (!document && still_being_written(file)) continue;  // the next call reads it whole
    auto entry = document ? checked_request(*document) : std::nullopt;
    if (!entry) {
      if (mark_invalid(file)) ++dealt_with;
      continue;
    }
    entry->source = to_valid_utf8(file.filename().native());
    accepted.push_back(std::move(*entry));
    ++dealt_with;
    move_to_processed(context, file);
  }
  return accepted;
}

}  // namespace tickwell::storage
