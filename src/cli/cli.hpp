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
#include <variant>
#include <vector>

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

// The window's part of a command line: bring the running copy forward (or
// start one), with the composer open for `capture`. `ignored` lists what a
// first start does not take; see ignored_arguments_line.
struct WindowLaunch {
  bool capture = false;
  std::vector<std::string> ignored;

  bool operator==(const WindowLaunch&) const = default;
};

// An exit status when the command line is done, or the window's part.
using Outcome = std::variant<int, WindowLaunch>;

// Carries out the command line (arguments after the program's name).
Outcome run_cli(std::span<const std::string_view> arguments, const Environment& environment);

// run_cli with the process's arguments, standard streams, data directory and clocks.
Outcome run_command_line(int argc, char** argv, bool (*is_app_option)(std::string_view));

// The one standard-error line of a first start given arguments it ignores.
std::string ignored_arguments_line(const std::vector<std::string>& ignored);

}  // namespace tickwell::cli
