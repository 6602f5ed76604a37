// Writing JSON text straight from values, byte for byte as the JSON library's
// printer does, for documents too large to build as a generic value first.
#pragma once

#include <string>
#include <string_view>

namespace tickwell::storage {

// Appends the text as a JSON string with the printer's escapes: the short
// forms where JSON has them, \u00xx for other control characters, everything
// else as it is. False when the text is not valid UTF-8 (it is appended all
// the same; the caller refuses the document).
bool append_json_string(std::string& out, std::string_view text);

}  // namespace tickwell::storage
