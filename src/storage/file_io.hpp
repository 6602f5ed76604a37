// Whole-file reading and writing with the system's error texts.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tickwell::storage {

// The whole content of a file as bytes. The error is the system's text, such
// as "No such file or directory". A FIFO is read without waiting for a writer.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

// Replaces the file with `content` as a whole: the bytes go to a temporary file
// in the same folder (".tickwell-XXXXXX.tmp"), are flushed to disk and renamed
// over the target, so readers see the old file or the new one, never a part.
// A file that already existed keeps its permission bits. On failure the target
// is untouched, the temporary file is gone and the error is the system's text.
std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::string_view content);

}  // namespace tickwell::storage
