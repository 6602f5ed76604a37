// What every storage operation is given: where the data lives and what time it is.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tickwell::storage {

// Signed whole seconds since the Unix epoch; negative when the clock is before it.
using Clock = std::function<std::int64_t()>;

std::int64_t system_clock_seconds();

// Where the process keeps its one open database connection (database.hpp).
struct DatabaseSlot;
std::shared_ptr<DatabaseSlot> new_database_slot();

struct Context {
  // The per-user data directory of the application, or the whole error line
  // ("Could not find the application data directory: …") that opening reports.
  std::expected<std::filesystem::path, std::string> data_dir;
  // The one clock of storage; tests replace it to move time without sleeping.
  Clock clock = system_clock_seconds;
  // The database connection, opened by the first operation that needs it and
  // kept for the life of the context; copies of a context share it.
  std::shared_ptr<DatabaseSlot> database = new_database_slot();
};

// The data directory from the environment: $XDG_DATA_HOME (when absolute),
// else $HOME/.local/share, followed by the application identifier.
std::expected<std::filesystem::path, std::string> platform_data_dir();

// The context of a running program: the platform's data directory and the system clock.
Context platform_context();

// Whole seconds since the epoch, 0 when the clock is before it.
std::uint64_t now_epoch(const Context& context);

}  // namespace tickwell::storage
