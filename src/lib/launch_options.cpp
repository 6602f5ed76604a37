/*
 * Finds `--automation` anywhere after the program's name, but the capture word only directly after
 * it: `tickwell --automation capture` sets automation, not capture. Null entries are skipped.
 */
#include "launch_options.hpp"

namespace tickwell {

namespace {

constexpr std::string_view kAutomation = "--automation";

}  // namespace

bool is_launch_option(std::string_view argument) { return argument == kAutomation; }

LaunchOptions parse_launch_options(std::span<char* const> arguments) {
  LaunchOptions options;
  // The first argument is the program's own name.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] != nullptr && std::string_view(arguments[i]) == kAutomation) options.automation = true;
  }
  // The size check comes first, so an empty argument list is never indexed.
  options.capture = arguments.size() > 1 && arguments[1] != nullptr && std::string_view(arguments[1]) == kCaptureCommand;
  return options;
}

bool asks_for_capture(const std::vector<std::string>& arguments) {
  return arguments.size() > 1 && arguments[1] == kCaptureCommand;
}

}  // namespace tickwell
