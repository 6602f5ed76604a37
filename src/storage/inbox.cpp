// Taking request files out of the inbox folder.
#include "inbox.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "database.hpp"
#include "diagnostics.hpp"
#include "due_date_text.hpp"
#include "file_io.hpp"
#include "inbox_checks.hpp"
#include "inbox_taken.hpp"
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

// The file as it is now: its identity, size and last change, a newline and
// its name (last, since a name may hold a newline itself). A file of the same
// name written later differs in one of them.
std::optional<std::string> file_identity(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + "\n" +
         file.filename().native();
}

// The name part of a file_identity.
std::string_view name_in_identity(std::string_view identity) {
  const std::size_t newline = identity.find('\n');
  return newline == std::string_view::npos ? std::string_view() : identity.substr(newline + 1);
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
// handed over only once. False when the file is still in the inbox.
bool move_to_processed(const Context& context, const fs::path& file) {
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
    if (move_to_free_name(file, processed, prefix, stem, extension) == 0) return true;
  }
  std::error_code removed;
  return fs::remove(file, removed) && !removed;
}

void report_skipped(const fs::path& file, std::string_view reason) {
  write_diagnostic("Tickwell inbox file skipped: " + file.string() + " (" + std::string(reason) + ")");
}

constexpr std::string_view kStuck = "it can be neither moved nor deleted";

// A call that died between recording a request and moving its file left the
// file in the inbox; it leaves now, before anything could take it again.
// Answers how many such files stay stuck.
std::expected<std::size_t, std::string> finish_interrupted_moves(const Context& context, sqlite3* db,
                                                                 const fs::path& inbox) {
  auto files = taken_request_files(db);
  if (!files) return std::unexpected(std::move(files.error()));
  std::size_t stuck = 0;
  for (const std::string& identity : *files) {
    const std::string_view name = name_in_identity(identity);
    if (name.empty()) continue;
    const fs::path file = inbox / name;
    if (file_identity(file) != identity) continue;
    if (!move_to_processed(context, file)) {
      report_skipped(file, kStuck);
      ++stuck;
    }
  }
  return stuck;
}

}  // namespace

std::expected<InboxTake, std::string> take_inbox_entries(const Context& context) {
  if (!context.data_dir) return std::unexpected(context.data_dir.error());
  // No file leaves the inbox unless its request is on record first. A newer
  // version's database refuses the connection for writing, so its requests
  // wait in the inbox.
  auto db = open_database(context);
  if (!db) return std::unexpected(std::move(db.error()));
  const fs::path inbox = *context.data_dir / "inbox";
  std::error_code ec;
  fs::create_directories(inbox, ec);
  if (ec) return std::unexpected("Could not create the inbox folder: " + ec.message());

  auto stuck = finish_interrupted_moves(context, db->get(), inbox);
  if (!stuck) return std::unexpected(std::move(stuck.error()));
  const std::vector<fs::path> files = waiting_requests(inbox);

  // Only files that leave the inbox count toward the limit: files that stay
  // (unreadable, or still being written) must not hold back those behind
  // them. The bytes read bound the work of one call as well.
  InboxTake take;
  take.refused = *stuck;
  const std::uint64_t now = now_epoch(context);
  std::vector<TakenRecord> leaving;
  std::vector<fs::path> leaving_paths;
  std::size_t dealt_with = 0;
  std::uint64_t work = 0;
  for (const fs::path& file : files) {
    if (dealt_with == kFilesPerCall || work >= kWorkPerCall) break;
    auto bytes = read_file(file, kInboxRequestLimit);
    work += std::max<std::uint64_t>(kWorkPerFile, bytes ? bytes->size() : 0);
    if (!bytes) {
      report_skipped(file, bytes.error());
      ++take.refused;
      continue;
    }
    auto request = read_request_text(*bytes, local_date(static_cast<std::int64_t>(now)));
    if (!request) {
      const RequestFault fault = request.error().fault;
      if (fault == RequestFault::unreadable) {
        report_skipped(file, request.error().reason);
        ++take.refused;
      } else if (fault == RequestFault::malformed && still_being_written(file)) {
        // the next call reads it whole
      } else if (mark_invalid(file)) {
        ++dealt_with;
      }
      continue;
    }
    const auto identity = file_identity(file);
    if (!identity) continue;  // gone since it was read

    // Already on record: a stuck file that finish_interrupted_moves reported.
    auto known = is_file_on_record(db->get(), *identity);
    if (!known) return std::unexpected(std::move(known.error()));
    if (*known) continue;

    TakenRequest taken{new_request_key(now), std::move(*request)};
    taken.entry.source = to_valid_utf8(file.filename().native());
    leaving.push_back({std::move(taken), *identity});
    leaving_paths.push_back(file);
    ++dealt_with;
  }

  // On record (committed, one transaction for the call) first, then out of
  // the inbox: a kill in between leaves the files for
  // finish_interrupted_moves, never a lost request.
  if (auto recorded = record_taken_requests(db->get(), leaving, now); !recorded) {
    return std::unexpected(std::move(recorded.error()));
  }
  for (std::size_t i = 0; i < leaving.size(); ++i) {
    if (move_to_processed(context, leaving_paths[i])) continue;
    // Left in place it would be taken again: it is not handed over at all.
    if (auto forgotten = forget_taken_request(db->get(), leaving[i].taken.key); !forgotten) {
      return std::unexpected(std::move(forgotten.error()));
    }
    report_skipped(leaving_paths[i], kStuck);
    ++take.refused;
  }

  auto on_record = read_taken_requests(db->get());
  if (!on_record) return std::unexpected(std::move(on_record.error()));
  take.requests = std::move(*on_record);
  return take;
}

}  // namespace tickwell::storage
