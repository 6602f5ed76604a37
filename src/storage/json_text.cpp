/*
 * Writes a text as a quoted JSON string, copying whole stretches of plain bytes and putting
 * escapes between them, while a separate UTF-8 check decides only the result.
 */
#include "json_text.hpp"

#include "utf8.hpp"

namespace tickwell::storage {

bool append_json_string(std::string& out, std::string_view text) {
  const bool valid = is_valid_utf8(text);
  out += '"';
  std::size_t plain_from = 0;
  const auto flush = [&](std::size_t to) { out.append(text.data() + plain_from, to - plain_from); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up pass as plain; the unsigned cast keeps them from counting as negative.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    flush(i);
    plain_from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        constexpr char hex[] = "0123456789abcdef";
        out += "\\u00";
        out += hex[(c >> 4) & 0xF];
        out += hex[c & 0xF];
      }
    }
  }
  flush(text.size());
  out += '"';
  return valid;
}

}  // namespace tickwell::storage
