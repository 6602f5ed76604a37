// The end of a start-up that can't go on.
#pragma once

#include <string_view>

namespace tickwell {

// Writes the text as one line to standard error and aborts the process.
[[noreturn]] void fatal_error(std::string_view text);

}  // namespace tickwell
