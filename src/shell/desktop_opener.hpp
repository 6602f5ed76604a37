// Handing an address to the desktop's default program for it.
#pragma once

#include <expected>
#include <string>

namespace tickwell::shell {

// The caller has checked the address against the opener's scope.
std::expected<void, std::string> open_with_default_program(const std::string& address);

}  // namespace tickwell::shell
