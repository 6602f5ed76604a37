// Lines for the process's standard error: notices that need no answer.
#pragma once

#include <string_view>

namespace tickwell::storage {

// Writes the text and a line break to standard error in one piece.
void write_diagnostic(std::string_view line);

}  // namespace tickwell::storage
