// What the core may fetch for updates, and how much of it. The shell's HTTP
// glue asks these rules; they hold no toolkit type.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace tickwell::updater {

// https anywhere; plain http only to the loopback (tests serve from there).
bool fetch_address_allowed(std::string_view address);

// The configured base address followed by a fixed path; empty when the build
// has no base address.
std::string address_on(std::string_view base, std::string_view path);

struct FetchLimits {
  std::size_t max_bytes;
  std::chrono::seconds timeout;  // for the whole exchange
};

inline constexpr FetchLimits kVersionFileLimits{.max_bytes = 64 * 1024, .timeout = std::chrono::seconds(15)};
inline constexpr FetchLimits kFeedLimits{.max_bytes = 1024 * 1024, .timeout = std::chrono::seconds(20)};
inline constexpr FetchLimits kArtifactLimits{.max_bytes = 256 * 1024 * 1024, .timeout = std::chrono::seconds(600)};

}  // namespace tickwell::updater
