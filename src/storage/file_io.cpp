// Whole-file reading and atomic whole-file writing on POSIX descriptors.
#include "file_io.hpp"

#include <cerrno>
#include <new>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tickwell::storage {
namespace {

// A leading dot and no ".json" ending: a temporary file never counts as a
// backup, a snapshot or an inbox request, even when a crash leaves it behind.
constexpr std::string_view kTempPrefix = ".tickwell-";
constexpr std::string_view kTempSuffix = ".tmp";

std::string error_text(int error) { return std::generic_category().message(error); }

// The system would see such a path cut short at the NUL, another file.
bool has_nul(const std::filesystem::path& path) {
  return path.native().find('\0') != std::string::npos;
}

// Owns one open file descriptor.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now so that a failing close can be reported.
  int close() {
    const int result = ::close(fd);
    fd = -1;
    return result;
  }
};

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
  constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string tag(6, '?');
  for (char& c : tag) c = alphabet[pick(engine)];
  return tag;
}

// Creates a new temporary file beside the target. The mode 0666 lets the
// process's umask decide the permissions, as for any newly created file.
std::expected<std::pair<int, std::filesystem::path>, int> create_temp_file(
    const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        folder / (std::string(kTempPrefix) + random_tag() + std::string(kTempSuffix));
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{fd, std::move(candidate)};
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

int write_all(int fd, std::string_view content) {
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

// Writing in place would have followed a symbolic link; the rename must
// replace the file it points to, not the link.
std::filesystem::path resolve_link(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  auto target = std::filesystem::canonical(path, ec);
  return ec ? path : target;
}

}  // namespace

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  if (has_nul(path)) return std::unexpected(error_text(EINVAL));
  // O_NONBLOCK keeps a FIFO without a writer from blocking the call; regular
  // files ignore it.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.fd < 0) return std::unexpected(error_text(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return std::unexpected(error_text(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(error_text(EISDIR));

  try {
    std::string content;
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
      content.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(error_text(errno));
      }
      if (got == 0) break;
      content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
  } catch (const std::bad_alloc&) {
    return std::unexpected(error_text(ENOMEM));
  } catch (const std::length_error&) {
    return std::unexpected(error_text(EFBIG));
  }
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::string_view content) {
  if (has_nul(path)) return std::unexpected(error_text(EINVAL));
  const std::filesystem::path target = resolve_link(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  auto created = create_temp_file(folder);
  if (!created) return std::unexpected(error_text(created.error()));
  Descriptor file(created->first);
  const std::filesystem::path& temp_path = created->second;
  TempFileGuard guard{temp_path};

  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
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

}  // namespace tickwell::storage
