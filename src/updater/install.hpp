// Putting a verified update in place of the running executable. The artifact
// is the new executable itself: it is written beside the old one under a
// temporary name that nobody runs, verified as written, given the old file's
// mode and renamed over it. Nothing unverified is ever made executable.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "minisign.hpp"

namespace tickwell::updater {

// Whether this user may replace the executable in place: it must be a regular
// file of this user's, in a folder this user can write, and not one of the
// system's (under /usr outside /usr/local, where the package manager owns it).
// The error says why not, for the page to fall back to the download page.
std::expected<void, std::string> check_replaceable(const std::filesystem::path& executable);

struct InstallRequest {
  std::filesystem::path executable;  // the running program's file
  std::span<const std::uint8_t> artifact;
  std::string_view signature;        // the minisign signature file's text
  std::string_view offered_version;  // the version the feed offered
  std::string_view running_version;
};

// Checks the signature, and that it was made for the offered version and that
// this version is newer than the running one; only then replaces the file.
// On any failure the executable is untouched and no temporary file remains.
std::expected<void, std::string> install_update(const PublicKey& key, const InstallRequest& request);

// The signature and version checks alone, on bytes in memory.
std::expected<void, std::string> verify_update(const PublicKey& key, std::span<const std::uint8_t> artifact,
                                               std::string_view signature, std::string_view offered_version,
                                               std::string_view running_version);

}  // namespace tickwell::updater
