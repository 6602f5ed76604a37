// What a release build chooses: the version it answers, the maker's web site,
// the download server, the key its updates are signed with, and the support
// address. Each executable links exactly one definition (see
// config/CMakeLists.txt); the product's default build leaves the addresses and
// the key empty.
#pragma once

#include <string_view>

namespace tickwell::config {

struct ReleaseSettings {
  std::string_view version;          // the running version, as the page shows and compares it
  std::string_view site;             // "https://…" without a trailing slash; empty: no version file
  std::string_view download_server;  // serves "/downloads/latest.json"; empty: no self-updater
  std::string_view public_key;       // base64 of the minisign public key file; empty: nothing installs
  std::string_view support_email;    // "name@example.org"; empty: the support page offers no e-mail
};

extern const ReleaseSettings kRelease;

// The paths on the two servers.
inline constexpr std::string_view kVersionFilePath = "/version.json";
inline constexpr std::string_view kFeedPath = "/downloads/latest.json";

}  // namespace tickwell::config
