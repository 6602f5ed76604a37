/*
 * Decides which addresses belong to the app's page and turns them into file names and MIME types.
 * `page_file_for_uri` checks the origin, cuts off query and fragment, decodes, and only then
 * checks the path, so an encoded ".." is caught like a plain one.
 */
#include "page_origin.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "config/app_config.hpp"

namespace tickwell {
namespace {

// The closing slash matters: without it, a longer host name that merely begins with the origin
// would match too.
std::string origin_prefix() { return std::string(config::kPageOrigin) + "/"; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two digits must follow the sign: "a%2" fails here, with 1 + 2 reaching its size of 3.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, a slash, which the segment check then treats as a separator.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

}  // namespace

bool is_app_uri(std::string_view uri) { return uri.starts_with(origin_prefix()); }

bool navigation_allowed(std::string_view uri) {
  return is_app_uri(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

std::optional<std::string> page_file_for_uri(std::string_view uri) {
  if (!is_app_uri(uri)) return std::nullopt;
  std::string_view path = uri.substr(origin_prefix().size());
  // Cut before decoding, so an encoded "%3F" stays part of the file name.
  path = path.substr(0, path.find_first_of("?#"));
  auto file = percent_decode(path);
  if (!file) return std::nullopt;
  if (file->empty()) return std::string(config::kMainWindow.page);
  // Every segment must name something inside the page's folder: no "..", no
  // ".", no empty segment, no backslash or NUL that a lower layer might read
  // differently.
  if (file->find_first_of(std::string_view("\\\0", 2)) != std::string::npos) return std::nullopt;
  std::string_view rest = *file;
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    // Also refuses "a//b" and "a/", whose last segment is empty.
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return file;
}

std::string_view mime_type_for(std::string_view file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"txt", "text/plain"},
  }};
  // Looks at the last segment only, so "v1.2/readme" has no extension and gets the fallback type.
  const auto name_start = file.find_last_of('/');
  const std::string_view name = name_start == std::string_view::npos ? file : file.substr(name_start + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string extension(name.substr(dot + 1));
  // "app.min.JS" becomes "js" and matches. The unsigned parameter keeps bytes above 127 valid for
  // `tolower`.
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [known, type] : kTypes) {
    if (known == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace tickwell
