// Whole-file reading and writing with the system's error texts.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tickwell::storage {

// Size limits for files that come from outside: no real workspace comes near
// the first, no request written by hand near the second.
inline constexpr std::uint64_t kWorkspaceFileLimit = 256ull * 1024 * 1024;
inline constexpr std::uint64_t kInboxRequestLimit = 1ull * 1024 * 1024;

// The whole content of a regular file (a symbolic link counts by its target)
// as bytes, at most `max_bytes` of them. The error is the system's text, such
// as "No such file or directory", or says which rule the file broke: a FIFO,
// a device or a socket is refused without being read, and so is a file larger
// than the limit, which the error names ("the file is larger than 1 MiB").
std::expected<std::string, std::string> read_file(const std::filesystem::path& path,
                                                  std::uint64_t max_bytes);

// What a symbolic link in the target's place means to a write.
enum class LinkHandling {
  // The link's target is replaced: a file the user chose by name may be a
  // link they made on purpose.
  follow,
  // The link itself is replaced by the new file and its target left alone: in
  // a folder that others fill, a link may point at any file of the user's.
  replace,
};

struct WriteOptions {
  // Permission bits of a file that doesn't exist yet (the umask still takes
  // bits away). A file that is replaced keeps its own.
  unsigned new_file_mode = 0600;
  LinkHandling links = LinkHandling::follow;
};

// Replaces the file with `content` as a whole: the bytes go to a temporary file
// in the same folder (".tickwell-XXXXXX.tmp"), are flushed to disk and renamed
// over the target, so readers see the old file or the new one, never a part.
// A file that already existed keeps its permission bits; a new one gets the
// options' mode. A target that exists but is not a regular file (after
// following links, when they are followed) is refused: the rename would put a
// file in place of a device or a FIFO. Temporary files of earlier writes that
// a kill left in the folder are removed first (see below). On failure the
// target is untouched, the temporary file is gone and the error is the
// system's text.
std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::string_view content,
                                                   WriteOptions options = {});

// Creates the folder for Tickwell's own files: missing parents as the umask
// has them, the folder itself 0700. A folder that is already there loses any
// group and other permissions. The error is the system's text.
std::expected<void, std::string> ensure_private_directory(const std::filesystem::path& path);

// How old a temporary file of ours must be before a later write removes it:
// far longer than any write takes, which keeps its file's time fresh.
inline constexpr std::chrono::seconds kStaleTempFileAge{5 * 60};

// Removes the regular files named ".tickwell-XXXXXX.tmp" in the folder whose
// last change is older than kStaleTempFileAge; everything else stays. Best
// effort: failures are ignored.
void remove_stale_temp_files(const std::filesystem::path& folder) noexcept;

// Writes all of `content` to the descriptor, retrying short writes and
// interruptions. 0 on success, else the errno.
int write_all(int fd, std::string_view content) noexcept;

// Renames without ever replacing an existing file. 0 on success, else the
// errno (EEXIST when the new name is taken).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

// Text for a limit in bytes: "256 MiB", "1 MiB", "512 KiB", "100 bytes".
std::string describe_size(std::uint64_t bytes);

}  // namespace tickwell::storage
