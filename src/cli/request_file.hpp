// Request files for the inbox folder, written the way the inbox reads them.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "arguments.hpp"

namespace tickwell::cli {

// One compact JSON object with the given keys only, in the inbox entry's key
// order (id, action, project, title, note, dueDate, priority), and a newline.
std::string request_json(const Request& request);

// The file name for a request made at `nanoseconds` since the epoch (UTC):
// "tickwell-YYYYMMDD-HHMMSS-NNNNNNNNN.json". Names of this form sort in time order.
std::string request_file_name(std::int64_t nanoseconds);

// Writes `content` into the inbox folder (created when missing) under a new
// request name that sorts after every request name already waiting there, so
// the inbox takes requests in the order they were made even when the clock
// steps back. The bytes go to a temporary file (".tickwell-request-….tmp",
// which the inbox never reads) and are renamed into place without replacing
// anything. Answers the file's name, or one line of error text.
std::expected<std::string, std::string> write_request_file(const std::filesystem::path& inbox,
                                                           std::string_view content,
                                                           std::int64_t now_nanoseconds);

}  // namespace tickwell::cli
