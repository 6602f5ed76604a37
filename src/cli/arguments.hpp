// The command line: what the user asked for, checked before anything is written.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tickwell::cli {

// No command of the command line: the window starts (or the running copy comes
// forward). `ignored` holds what the window does not take: options it doesn't
// know, file paths and addresses, as a launcher may pass them.
struct StartApp {
  std::vector<std::string> ignored;

  bool operator==(const StartApp&) const = default;
};
// "capture": the window comes forward (or starts) with the task composer open.
struct Capture {
  bool operator==(const Capture&) const = default;
};
struct ShowHelp {};
struct ShowVersion {};

// One request for the inbox folder. `action` is the inbox's action name; a
// field that was not given stays none and is left out of the file.
struct Request {
  std::string action;
  std::optional<std::string> id;
  std::optional<std::string> project;
  std::optional<std::string> title;
  std::optional<std::string> note;
  std::optional<std::string> due_date;  // resolved to YYYY-MM-DD, or empty to clear
  std::optional<std::string> priority;  // lower case
  std::optional<std::string> repeat;     // the stored rule, or empty to clear
  std::optional<std::string> remind_at;  // YYYY-MM-DDTHH:MM, or empty to clear

  bool operator==(const Request&) const = default;
};

struct ListQuery {
  bool all = false;
  std::optional<std::string> project;
  bool json = false;

  bool operator==(const ListQuery&) const = default;
};

// A command line that can't be carried out. `show_usage` is set when the
// words themselves are wrong (unknown command or option, missing argument).
struct ArgumentError {
  std::string message;
  bool show_usage = false;

  bool operator==(const ArgumentError&) const = default;
};

using Invocation = std::variant<StartApp, Capture, ShowHelp, ShowVersion, Request, ListQuery, ArgumentError>;

// Reads the arguments after the program's name. `today` is the local calendar
// date that "today" and "tomorrow" count from. A first word that is an option
// (the window's own, `is_app_option`, or one nobody knows), a path or an
// address starts the app; an unknown bare word is a usage error.
Invocation parse_arguments(std::span<const std::string_view> arguments,
                           std::chrono::year_month_day today,
                           bool (*is_app_option)(std::string_view));

// The usage text printed by --help and after a wrong command line.
std::string_view usage_text();

}  // namespace tickwell::cli
