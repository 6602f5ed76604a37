// The command line, handled before anything graphical starts: no display, no
// session bus and no toolkit are touched here, so it works over SSH and in scripts.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace tickwell::cli {

// Exit statuses besides 0.
inline constexpr int kFailed = 1;      // the request or the list could not be made
inline constexpr int kBadArguments = 2;

struct Environment {
  std::ostream& out;
  std::ostream& err;
  // The application's data directory, or the error line that finding it gave.
  std::expected<std::filesystem::path, std::string> data_dir;
  std::chrono::year_month_day today;  // local date, for "today" and "tomorrow"
  std::int64_t now_nanoseconds;       // since the epoch, for the request's name
  bool (*is_app_option)(std::string_view);
};

// Carries out the command line (arguments after the program's name) and
// answers the exit status, or none when the window should start instead.
std::optional<int> run_cli(std::span<const std::string_view> arguments, const Environment& environment);

// run_cli with the process's arguments, standard streams, data directory and clocks.
std::optional<int> run_command_line(int argc, char** argv, bool (*is_app_option)(std::string_view));

}  // namespace tickwell::cli
