/*
 * Replaces the program file with a new one in steps whose order matters. install_update first asks
 * check_replaceable, then writes the artifact to a temporary file, flushes it, reads it back and
 * gives those bytes to verify_update. Only after that does the file get its mode and take over the
 * executable's name through a rename. An error before the rename returns early, and
 * TemporaryFile's destructor then removes the file.
 */
#include "install.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "feed.hpp"
#include "storage/file_descriptor.hpp"

namespace tickwell::updater {
namespace {

namespace fs = std::filesystem;

// Reads errno, so call it straight after the system call that failed.
std::string system_error(std::string_view lead) { return std::string(lead) + ": " + std::strerror(errno); }

// Removes the temporary file unless the install got as far as the rename.
struct TemporaryFile {
  // Empty means there is no file to remove.
  std::string path;
  bool keep = false;
  ~TemporaryFile() {
    if (!keep && !path.empty()) ::unlink(path.c_str());
  }
};

// A write may take only part of the bytes, so the loop continues from where the last one stopped.
// An interrupted call is repeated, and a result of 0 counts as failure, which keeps the loop from
// spinning.
std::expected<void, std::string> write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(system_error("Could not write the update"));
    written += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<std::vector<std::uint8_t>, std::string> read_back(int fd, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::size_t done = 0;
  while (done < size) {
    // Reads at explicit offsets, because write_all has left the descriptor's position at the end
    // of the file. A file shorter than `size` ends in a result of 0 and fails.
    const ssize_t n = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(system_error("Could not read the written update back"));
    done += static_cast<std::size_t>(n);
  }
  // Nothing may have been appended behind our back either.
  struct stat info{};
  if (::fstat(fd, &info) != 0 || static_cast<std::size_t>(info.st_size) != size) {
    return std::unexpected(std::string("the written update changed size"));
  }
  return bytes;
}

// "/usr/bin/app" is the system's, "/usr/local/bin/app" is not. The closing slash keeps a folder
// such as "/usr2" from matching.
bool under_system_prefix(const fs::path& path) {
  const std::string text = path.string();
  return text.starts_with("/usr/") && !text.starts_with("/usr/local/");
}

}  // namespace

std::expected<void, std::string> check_replaceable(const fs::path& executable) {
  struct stat info{};
  if (::stat(executable.c_str(), &info) != 0) {
    return std::unexpected(system_error("Could not find Tickwell's program file"));
  }
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("Tickwell's program file is not a regular file"));
  // Tested before ownership, so a packaged install is pointed to its package manager instead of
  // hearing about another user.
  if (under_system_prefix(executable)) {
    return std::unexpected(std::string("Tickwell was installed by the system's package manager; update it there"));
  }
  if (info.st_uid != ::geteuid()) {
    return std::unexpected(std::string("Tickwell's program file belongs to another user, so it can't update itself"));
  }
  const fs::path folder = executable.parent_path();
  // A rename changes the folder's entries, so it is the folder that needs write and search
  // permission.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return std::unexpected(std::string("Tickwell's program folder can't be written, so it can't update itself"));
  }
  return {};
}

std::expected<void, std::string> verify_update(const PublicKey& key, std::span<const std::uint8_t> artifact,
                                               std::string_view signature_text, std::string_view offered_version,
                                               std::string_view running_version) {
  auto signature = parse_signature(signature_text);
  if (!signature) return std::unexpected(signature.error());
  // Has to pass before the trusted comment is read, since verify_signature is also what ties that
  // comment to the key.
  if (auto verified = verify_signature(key, *signature, artifact); !verified) return verified;
  // The feed is not signed; the trusted comment is. It must name the offered
  // version, so a validly signed older build can't pass for a newer one.
  const auto vouched = signed_version(signature->trusted_comment);
  if (!vouched) return std::unexpected(std::string("the update's signature names no version"));
  // Compares exact text: a signature for "1.2" doesn't fit an offer of "1.2.0", though
  // compare_versions calls them equal.
  if (*vouched != offered_version) {
    return std::unexpected("the update was signed for version " + *vouched + ", not " + std::string(offered_version));
  }
  if (compare_versions(*vouched, running_version) <= 0) {
    return std::unexpected("version " + *vouched + " is not newer than the running " + std::string(running_version));
  }
  return {};
}

std::expected<void, std::string> install_update(const PublicKey& key, const InstallRequest& request) {
  if (auto replaceable = check_replaceable(request.executable); !replaceable) return replaceable;
  // Keeps the old file's mode for the fchmod below; after the rename this path leads to the new
  // file.
  struct stat old_file{};
  if (::stat(request.executable.c_str(), &old_file) != 0) {
    return std::unexpected(system_error("Could not read Tickwell's program file"));
  }

  // Same folder, so the rename is atomic; mode 0600 until verified.
  TemporaryFile temporary{.path = (request.executable.parent_path() / ".tickwell-update-XXXXXX").string()};
  // mkostemp writes the chosen name over the X's in place, so `temporary.path` then holds the real
  // name for the rename or the removal.
  storage::Descriptor file(::mkostemp(temporary.path.data(), O_CLOEXEC));
  if (file.fd < 0) {
    // No file was created, so the destructor must not try to remove the template's name.
    temporary.path.clear();
    return std::unexpected(system_error("Could not create the update file"));
  }
  if (auto written = write_all(file.fd, request.artifact); !written) return written;
  // The contents must reach the disk before the rename does, or a crash could leave the program's
  // name on an incomplete file.
  if (::fsync(file.fd) != 0) return std::unexpected(system_error("Could not flush the update file"));

  // Verify what is on disk, since that is what will run.
  auto on_disk = read_back(file.fd, request.artifact.size());
  if (!on_disk) return std::unexpected(on_disk.error());
  if (auto verified = verify_update(key, *on_disk, request.signature, request.offered_version, request.running_version);
      !verified) {
    return verified;
  }

  // Takes over the permission bits alone: a mode of 0100755 gives 0755, and set-user-ID or
  // set-group-ID bits are dropped.
  if (::fchmod(file.fd, old_file.st_mode & 0777) != 0) {
    return std::unexpected(system_error("Could not make the update executable"));
  }
  // A rename swaps the directory entry and leaves the old file's contents alone, so the running
  // process keeps executing the old program.
  if (::rename(temporary.path.c_str(), request.executable.c_str()) != 0) {
    return std::unexpected(system_error("Could not put the update in place"));
  }
  temporary.keep = true;
  // Best effort: make the rename itself durable.
  storage::Descriptor folder(::open(request.executable.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure here is ignored, because the new program is already in place.
  if (folder.fd >= 0) ::fsync(folder.fd);
  return {};
}

}  // namespace tickwell::updater
