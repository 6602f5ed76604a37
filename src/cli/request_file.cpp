/*
 * Builds a request's JSON, names it by its time and places it in the inbox as a finished file.
 * write_request_file writes and syncs a temporary file, finds the latest request name already
 * waiting, then renames to a later one. request_file_name and nanoseconds_of are the two
 * directions of one name format, so a change to the prefix, suffix or stamp must reach both.
 */
#include "request_file.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "storage/file_io.hpp"
#include "storage/records_json.hpp"

namespace tickwell::cli {
namespace {

namespace fs = std::filesystem;

// Both texts are also handed to snprintf through data(), which needs the terminating null that a
// string literal has.
constexpr std::string_view kPrefix = "tickwell-";
constexpr std::string_view kSuffix = ".json";
// "tickwell-" + "YYYYMMDD-HHMMSS-NNNNNNNNN" + ".json"
constexpr std::size_t kStampLength = 25;

std::string error_text(int error) { return std::generic_category().message(error); }

// The time a request name stands for, when the name is one of ours.
std::optional<std::int64_t> nanoseconds_of(std::string_view name) {
  // The length must be 9 + 25 + 5 = 39 characters. Other files in the inbox answer none and play
  // no part in the ordering.
  if (name.size() != kPrefix.size() + kStampLength + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view stamp = name.substr(kPrefix.size(), kStampLength);
  int y, mo, d, h, mi, s;
  long ns;
  int consumed = 0;
  const std::string text(stamp);
  // %n stores the characters read but isn't counted in the result, hence 7. Fields may match fewer
  // digits than their width, so the count is checked too: "20250131-080910-00000000x" fills all
  // seven but stops at 24.
  if (std::sscanf(text.c_str(), "%4d%2d%2d-%2d%2d%2d-%9ld%n", &y, &mo, &d, &h, &mi, &s, &ns, &consumed) != 7 ||
      consumed != static_cast<int>(kStampLength)) {
    return std::nullopt;
  }
  using namespace std::chrono;
  const year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  if (!date.ok()) return std::nullopt;
  const auto at = sys_days(date) + hours(h) + minutes(mi) + seconds(s) + nanoseconds(ns);
  return duration_cast<nanoseconds>(at.time_since_epoch()).count();
}

// The latest request time among the names waiting in the inbox.
std::optional<std::int64_t> latest_waiting(const fs::path& inbox) {
  // An unreadable folder or an error midway ends the scan without throwing, and the answer is the
  // latest name found until then.
  std::optional<std::int64_t> latest;
  std::error_code ec;
  for (fs::directory_iterator it(inbox, ec), end; !ec && it != end; it.increment(ec)) {
    const auto at = nanoseconds_of(it->path().filename().native());
    if (at && (!latest || *at > *latest)) latest = at;
  }
  return latest;
}

}  // namespace

// A field that holds an empty string is still written, as in "dueDate":"", which is how a request
// clears a value; only a none is left out.
std::string request_json(const Request& request) {
  storage::OrderedJson object = storage::OrderedJson::object();
  if (request.id) object["id"] = *request.id;
  object["action"] = request.action;
  if (request.project) object["project"] = *request.project;
  if (request.title) object["title"] = *request.title;
  if (request.note) object["note"] = *request.note;
  if (request.due_date) object["dueDate"] = *request.due_date;
  if (request.priority) object["priority"] = *request.priority;
  if (request.repeat) object["repeat"] = *request.repeat;
  if (request.remind_at) object["remindAt"] = *request.remind_at;
  // The arguments were checked to be UTF-8, so the dump can't fail.
  return storage::dump_json(object).value_or("{}") + "\n";
}

std::string request_file_name(std::int64_t nanoseconds) {
  using namespace std::chrono;
  const sys_time<std::chrono::nanoseconds> at{std::chrono::nanoseconds(nanoseconds)};
  // floor rounds down even before 1970, so the time of day is never negative.
  const auto day_start = floor<days>(at);
  const year_month_day date{day_start};
  const hh_mm_ss time{at - day_start};
  char name[64];
  // Zero padding to fixed widths is what makes text order equal time order: 1500000000 gives
  // "tickwell-19700101-000001-500000000.json". A 64-bit nanosecond count stays within four-digit
  // years, so the 39 characters fit.
  std::snprintf(name, sizeof name, "%s%04d%02u%02u-%02lld%02lld%02lld-%09lld%s", kPrefix.data(),
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<long long>(time.hours().count()),
                static_cast<long long>(time.minutes().count()), static_cast<long long>(time.seconds().count()),
                static_cast<long long>(time.subseconds().count()), kSuffix.data());
  return name;
}

std::expected<std::string, std::string> write_request_file(const fs::path& inbox, std::string_view content,
                                                           std::int64_t now_nanoseconds) {
  // The inbox lies in the data folder, which is private to its owner even
  // when a request is the first thing Tickwell puts there.
  for (const fs::path& folder : {inbox.parent_path(), inbox}) {
    if (auto made = storage::ensure_private_directory(folder); !made) {
      return std::unexpected("Could not create the inbox folder: " + made.error());
    }
  }

  // The temporary file lies in the inbox itself, so the rename stays within one file system.
  // mkostemps fills in the X's in place, and 4 is the length of ".tmp" after them.
  std::string temp = (inbox / ".tickwell-request-XXXXXX.tmp").native();
  const int fd = ::mkostemps(temp.data(), 4, O_CLOEXEC);
  if (fd < 0) return std::unexpected("Could not write the request file: " + error_text(errno));
  int error = storage::write_all(fd, content);
  // The bytes are synced before the rename, so a crash can't leave the final name on a
  // half-written file. The descriptor is closed whatever happened, and the first error is the one
  // reported.
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    return std::unexpected("Could not write the request file: " + error_text(error));
  }

  std::int64_t at = now_nanoseconds;
  // With 1000 waiting and a clock that says 900 or 1000, the new request takes 1001.
  if (const auto latest = latest_waiting(inbox); latest && *latest >= at) at = *latest + 1;
  // Another process may take the name between the scan and the rename. Each EEXIST moves on by one
  // nanosecond, for at most 1000 names; another error ends the loop at once. `error` keeps the
  // last failure for the message below.
  for (int attempt = 0; attempt < 1000; ++attempt, ++at) {
    std::string name = request_file_name(at);
    error = storage::rename_no_replace(temp, inbox / name);
    if (error == EEXIST) continue;
    if (error) break;
    // Make the new name durable; a folder that can't be synced changes nothing.
    if (const int dir = ::open(inbox.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    // The rename has used up the temporary name, so only the failing ways out unlink it.
    return name;
  }
  ::unlink(temp.c_str());
  return std::unexpected("Could not write the request file: " + error_text(error));
}

}  // namespace tickwell::cli
