/*
 * Turns the text of an update feed into a Feed and decides whether it offers something newer than
 * the running version. parse_feed checks the document's shape and copies its strings out.
 * select_update then compares versions before it looks up the platform's artifact. signed_version
 * is separate from the feed: it reads the version out of a signature's trusted comment.
 */
#include "feed.hpp"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

namespace tickwell::updater {
namespace {

using Json = nlohmann::json;

// Keeps empty parts, which is_dotted_version relies on: "1..2" gives "1", "" and "2", and an empty
// text gives one empty part. The parts are views, so `text` must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The number the part's leading decimal digits give; saturates instead of
// overflowing on absurdly long parts.
unsigned long long leading_number(std::string_view part) {
  unsigned long long value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests before multiplying. With 1844674407370955161 so far, a next digit 5 still fits and
    // gives the largest value, while a 6 saturates.
    if (value > (~0ULL - digit) / 10) return ~0ULL;
    value = value * 10 + digit;
  }
  return value;
}

// An explicit null counts as absent. An empty string passes even when required; select_update
// turns down an empty url or signature for the platform it picks.
std::expected<std::string, std::string> text_member(const Json& object, std::string_view key, bool required) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) return std::unexpected("the update feed has no `" + std::string(key) + "`");
    return std::string();
  }
  if (!it->is_string()) return std::unexpected("the update feed's `" + std::string(key) + "` is not text");
  return it->get<std::string>();
}

// Stricter than compare_versions, which would read "v1" as 0: "1.0." and "1.0-beta" are refused
// here.
bool is_dotted_version(std::string_view version) {
  if (version.empty()) return false;
  return std::ranges::all_of(split(version, '.'), [](std::string_view part) {
    return !part.empty() && std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
  });
}

}  // namespace

std::expected<Feed, std::string> parse_feed(std::string_view text) {
  // With exceptions turned off, malformed text comes back as a discarded value, tested on the next
  // line.
  const Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    return std::unexpected(std::string("the update feed is not a JSON object"));
  }
  Feed feed;
  auto version = text_member(document, "version", true);
  if (!version) return std::unexpected(version.error());
  if (!is_dotted_version(*version)) {
    return std::unexpected("the update feed's version is not dotted numbers: " + *version);
  }
  feed.version = std::move(*version);
  auto notes = text_member(document, "notes", false);
  if (!notes) return std::unexpected(notes.error());
  feed.notes = std::move(*notes);
  auto date = text_member(document, "pub_date", false);
  if (!date) return std::unexpected(date.error());
  feed.pub_date = std::move(*date);

  const auto platforms = document.find("platforms");
  if (platforms == document.end() || !platforms->is_object()) {
    return std::unexpected(std::string("the update feed has no `platforms` object"));
  }
  // Every entry is checked, not just this platform's, so one malformed entry fails the whole feed.
  for (const auto& [name, entry] : platforms->items()) {
    if (!entry.is_object()) return std::unexpected("the update feed's platform " + name + " is not an object");
    auto url = text_member(entry, "url", true);
    if (!url) return std::unexpected(url.error());
    auto signature = text_member(entry, "signature", true);
    if (!signature) return std::unexpected(signature.error());
    feed.platforms.emplace(name, PlatformArtifact{.url = std::move(*url), .signature = std::move(*signature)});
  }
  return feed;
}

// Decided by the compiler's target macros, so a 32-bit build on a 64-bit machine still asks for
// the 32-bit artifact.
std::string_view current_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
  return "linux-unknown";
#endif
}

int compare_versions(std::string_view a, std::string_view b) {
  const auto left = split(a, '.');
  const auto right = split(b, '.');
  // Runs to the longer version's end: "1.10" beats "1.9" because 10 > 9, and "1.2" equals "1.2.0"
  // because the missing part is 0.
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    const auto x = i < left.size() ? leading_number(left[i]) : 0ULL;
    const auto y = i < right.size() ? leading_number(right[i]) : 0ULL;
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

std::expected<std::optional<Update>, std::string> select_update(const Feed& feed, std::string_view running_version,
                                                                std::string_view platform) {
  // Comes before the platform lookup, so a feed with nothing newer gives no update rather than an
  // error about a missing build.
  if (compare_versions(feed.version, running_version) <= 0) return std::nullopt;
  const auto entry = feed.platforms.find(platform);
  if (entry == feed.platforms.end()) {
    return std::unexpected("the update feed has no build for " + std::string(platform));
  }
  if (entry->second.url.empty() || entry->second.signature.empty()) {
    return std::unexpected("the update feed's entry for " + std::string(platform) + " is incomplete");
  }
  return Update{.version = feed.version, .notes = feed.notes, .pub_date = feed.pub_date, .artifact = entry->second};
}

std::optional<std::string> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kKey = "version:";
  std::size_t start = 0;
  while (start < trusted_comment.size()) {
    const auto end = trusted_comment.find_first_of(" \t", start);
    const auto token = trusted_comment.substr(start, end == std::string_view::npos ? end : end - start);
    // The first token with something after the key wins: "timestamp:5 version:1.2.0" gives
    // "1.2.0". A bare "version:" is passed over, as are the empty tokens between adjacent
    // separators.
    if (token.starts_with(kKey) && token.size() > kKey.size()) return std::string(token.substr(kKey.size()));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace tickwell::updater
