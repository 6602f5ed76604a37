// The platform's data directory and the clock of storage.
#include "context.hpp"

#include <chrono>
#include <cstdlib>
#include <optional>

namespace tickwell::storage {
namespace {

constexpr const char* kAppIdentifier = "com.brindleway.tickwell";

// XDG base directory rule: a value that is empty or not absolute is ignored.
std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  std::filesystem::path path = value;
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::int64_t system_clock_seconds() {
  using namespace std::chrono;
  // Truncation towards zero would round -0.5 s up to 0; floor keeps "before the epoch" negative.
  return floor<seconds>(system_clock::now()).time_since_epoch().count();
}

std::expected<std::filesystem::path, std::string> platform_data_dir() {
  std::filesystem::path base;
  if (auto xdg = absolute_env("XDG_DATA_HOME")) {
    base = *xdg;
  } else if (auto home = absolute_env("HOME")) {
    base = *home / ".local" / "share";
  } else {
    return std::unexpected(
        std::string("Could not find the application data directory: "
                    "neither XDG_DATA_HOME nor HOME is set to an absolute path"));
  }
  return base / kAppIdentifier;
}

Context platform_context() { return Context{.data_dir = platform_data_dir(), .clock = system_clock_seconds}; }

std::uint64_t now_epoch(const Context& context) {
  const std::int64_t seconds = context.clock ? context.clock() : system_clock_seconds();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace tickwell::storage
