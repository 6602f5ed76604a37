#include "launch_options.hpp"

#include <string_view>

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
  return options;
}

}  // namespace tickwell
