#include "launch_options.hpp"

#include <string_view>

namespace tickwell {

LaunchOptions parse_launch_options(std::span<char* const> arguments) {
  LaunchOptions options;
  // The first argument is the program's own name.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] != nullptr && std::string_view(arguments[i]) == "--automation") options.automation = true;
  }
  return options;
}

}  // namespace tickwell
