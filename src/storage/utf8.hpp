// UTF-8 text checks for bytes that come from outside: files and file names.
#pragma once

#include <string>
#include <string_view>

namespace tickwell::storage {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// The text without leading and trailing Unicode white space. Expects valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// The text with A-Z turned into a-z and every other byte kept, for matching
// names and keywords without regard to case.
std::string ascii_lower(std::string_view text);

}  // namespace tickwell::storage
