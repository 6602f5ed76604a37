/*
 * Prints by length, so the text needs no terminating NUL, then aborts.
 */
#include "fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace tickwell {

void fatal_error(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace tickwell
