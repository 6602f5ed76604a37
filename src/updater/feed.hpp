// The download server's feed "/downloads/latest.json" and the rule that picks
// an update from it. The feed is our own document:
//
//   {
//     "version": "1.0.0",
//     "notes": "What changed, shown as the release notes",
//     "pub_date": "2026-12-01T09:00:00Z",
//     "platforms": {
//       "linux-x86_64": {"url": "https://…/tickwell-1.0.0-x86_64", "signature": "<the .minisig file's text>"}
//     }
//   }
//
// "version" and "platforms" are required, "notes" and "pub_date" optional.
// The feed itself is not signed; what protects the user is the artifact's
// signature, whose trusted comment names the version it was signed for (see
// signed_version()).
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tickwell::updater {

struct PlatformArtifact {
  std::string url;
  std::string signature;  // the minisign signature file's text
};

struct Feed {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::map<std::string, PlatformArtifact, std::less<>> platforms;
};

// What the updater offers: the feed's version and this platform's artifact.
struct Update {
  std::string version;
  std::string notes;
  std::string pub_date;
  PlatformArtifact artifact;
};

std::expected<Feed, std::string> parse_feed(std::string_view text);

// The feed's key for the platform this program was built for, as
// "linux-x86_64" or "linux-aarch64".
std::string_view current_platform();

// Compares dotted versions part by part: each part is the number its leading
// digits give (0 without any), a missing part counts as 0. 1, -1 or 0.
int compare_versions(std::string_view a, std::string_view b);

// An update only when the feed's version is newer than the running one; none
// for the same or an older version. Fails when the feed has nothing for this
// platform or the entry is unusable.
std::expected<std::optional<Update>, std::string> select_update(const Feed& feed, std::string_view running_version,
                                                                std::string_view platform);

// The version a signature's trusted comment vouches for: its "version:{v}"
// token (tokens are separated by spaces or tabs). None without one.
std::optional<std::string> signed_version(std::string_view trusted_comment);

}  // namespace tickwell::updater
