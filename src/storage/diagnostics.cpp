// Standard-error notices of storage.
#include "diagnostics.hpp"

#include <cstdio>
#include <string>

namespace tickwell::storage {

void write_diagnostic(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tickwell::storage
