// Whole-file reading and atomic whole-file writing on POSIX descriptors.
#include "file_io.hpp"

#include <algorithm>
#include <cerrno>
#include <new>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <stdio.h>  // renameat2, RENAME_NOREPLACE
#include <sys/stat.h>
#include <unistd.h>

#include "file_descriptor.hpp"

namespace tickwell::storage {
namespace {

// A leading dot and no ".json" ending: a temporary file never counts as a
// backup, a snapshot or an inbox request, even when a crash leaves it behind.
constexpr std::string_view kTempPrefix = ".tickwell-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempTagLength = 6;
constexpr std::string_view kTempTagAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kNotRegular = "not a regular file";

// ".tickwell-" + six of [a-z0-9] + ".tmp": the names create_temp_file makes.
bool is_temp_file_name(std::string_view name) {
  if (name.size() != kTempPrefix.size() + kTempTagLength + kTempSuffix.size()) return false;
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
  const std::string_view tag = name.substr(kTempPrefix.size(), kTempTagLength);
  return tag.find_first_not_of(kTempTagAlphabet) == std::string_view::npos;
}

std::string error_text(int error) { return std::generic_category().message(error); }

// The system would see such a path cut short at the NUL, another file.
bool has_nul(const std::filesystem::path& path) {
  return path.native().find('\0') != std::string::npos;
}

// Removes the temporary file unless the write got as far as the rename.
struct TempFileGuard {
  std::filesystem::path path;
  bool keep = false;
  ~TempFileGuard() {
    if (!keep) ::unlink(path.c_str());
  }
};

std::string random_tag() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kTempTagAlphabet.size() - 1);
  std::string tag(kTempTagLength, '?');
  for (char& c : tag) c = kTempTagAlphabet[pick(engine)];
  return tag;
}

// Creates a new temporary file beside the target with the mode that a new
// file gets (the process's umask applies on top).
std::expected<std::pair<int, std::filesystem::path>, int> create_temp_file(
    const std::filesystem::path& folder, mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        folder / (std::string(kTempPrefix) + random_tag() + std::string(kTempSuffix));
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return std::pair{fd, std::move(candidate)};
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}


// Writing in place would have followed a symbolic link; the rename must
// replace the file it points to, not the link.
std::filesystem::path resolve_link(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  auto target = std::filesystem::canonical(path, ec);
  return ec ? path : target;
}

}  // namespace

std::expected<std::string, std::string> read_file(const std::filesystem::path& path,
                                                  std::uint64_t max_bytes) {
  if (has_nul(path)) return std::unexpected(error_text(EINVAL));
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; the
  // FIFO is refused below anyway, and regular files ignore the flag.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.fd < 0) return std::unexpected(error_text(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return std::unexpected(error_text(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(error_text(EISDIR));
  // A device such as /dev/zero or a FIFO fed by another program never ends.
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string(kNotRegular));
  const std::string too_large = "the file is larger than " + describe_size(max_bytes);
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return std::unexpected(too_large);

  try {
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
      // A file that grows while it is read stops one byte past the limit.
      const std::uint64_t room = max_bytes - std::min<std::uint64_t>(max_bytes, content.size()) + 1;
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, room));
      const ssize_t got = ::read(file.fd, buffer, want);
      if (got < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(error_text(errno));
      }
      if (got == 0) break;
      content.append(buffer, static_cast<std::size_t>(got));
      if (content.size() > max_bytes) return std::unexpected(too_large);
    }
    return content;
  } catch (const std::bad_alloc&) {
    return std::unexpected(error_text(ENOMEM));
  } catch (const std::length_error&) {
    return std::unexpected(error_text(EFBIG));
  }
}

std::string describe_size(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024;
  constexpr std::uint64_t kMiB = kKiB * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

void remove_stale_temp_files(const std::filesystem::path& folder) noexcept {
  try {
    const auto now = std::filesystem::file_time_type::clock::now();
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (!is_temp_file_name(it->path().filename().native())) continue;
      std::error_code entry_ec;
      // symlink_status: a link of that name is not ours, and is never followed.
      if (!std::filesystem::is_regular_file(it->symlink_status(entry_ec))) continue;
      const auto changed = std::filesystem::last_write_time(it->path(), entry_ec);
      if (entry_ec || now - changed < kStaleTempFileAge) continue;
      std::filesystem::remove(it->path(), entry_ec);
    }
  } catch (...) {
    // Only allocation can throw here; the cleanup is best effort.
  }
}

int write_all(int fd, std::string_view content) noexcept {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
  if (has_nul(from) || has_nul(to)) return EINVAL;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
  // A file system without the flag: a hard link fails on a taken name.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return 0;
    const int unlink_error = errno;
    ::unlink(to.c_str());
    return unlink_error;
  }
  if (errno == EEXIST) return EEXIST;
  // No hard links either (such as FAT): look, then rename; a race is possible only here.
  struct stat taken {};
  if (::lstat(to.c_str(), &taken) == 0) return EEXIST;
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  return errno;
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::string_view content, WriteOptions options) {
  if (has_nul(path)) return std::unexpected(error_text(EINVAL));
  const bool follow = options.links == LinkHandling::follow;
  const std::filesystem::path target = follow ? resolve_link(path) : path;
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  // Replacing a link: what it points at is none of this write's business, so
  // the link is looked at, not followed, and the new file starts afresh.
  struct stat existing {};
  const bool found = (follow ? ::stat(target.c_str(), &existing) : ::lstat(target.c_str(), &existing)) == 0;
  const bool is_link = found && S_ISLNK(existing.st_mode);
  const bool target_exists = found && !is_link;
  if (target_exists && S_ISDIR(existing.st_mode)) return std::unexpected(error_text(EISDIR));
  if (target_exists && !S_ISREG(existing.st_mode)) return std::unexpected(std::string(kNotRegular));

  remove_stale_temp_files(folder);
  auto created = create_temp_file(folder, static_cast<mode_t>(options.new_file_mode & 07777));
  if (!created) return std::unexpected(error_text(created.error()));
  Descriptor file(created->first);
  const std::filesystem::path& temp_path = created->second;
  TempFileGuard guard{temp_path};

  if (target_exists) {
    ::fchmod(file.fd, existing.st_mode & 07777);  // best effort, as a rewrite in place would keep it
  }
  if (int error = write_all(file.fd, content)) return std::unexpected(error_text(error));
  if (::fsync(file.fd) != 0) return std::unexpected(error_text(errno));
  if (file.close() != 0) return std::unexpected(error_text(errno));
  if (::rename(temp_path.c_str(), target.c_str()) != 0) return std::unexpected(error_text(errno));
  guard.keep = true;

  // Make the rename itself durable; a folder that can't be synced changes nothing.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) ::fsync(dir.fd);
  return {};
}

std::expected<void, std::string> ensure_private_directory(const std::filesystem::path& path) {
  if (has_nul(path)) return std::unexpected(error_text(EINVAL));
  // "a/b/" names the folder "a/b".
  const std::filesystem::path folder = path.has_filename() ? path : path.parent_path();
  std::error_code ec;
  if (folder.has_parent_path()) {
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (ec) return std::unexpected(ec.message());
  }
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  if (errno != EEXIST) return std::unexpected(error_text(errno));
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::unexpected(error_text(errno));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(error_text(ENOTDIR));
  // Made by an earlier version, or before the umask was tightened. Best
  // effort: a folder of another owner can't be changed and still works.
  if ((info.st_mode & 077) != 0) ::chmod(folder.c_str(), info.st_mode & 07700);
  return {};
}

}  // namespace tickwell::storage
