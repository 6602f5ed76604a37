/*
 * Decides which addresses the updater may fetch and joins a base address to a path. The check
 * lowercases the whole address, turns down blanks, line breaks and backslashes, then cuts out the
 * host: https needs one that is not empty, plain http one that names the loopback.
 */
#include "network_rules.hpp"

#include <algorithm>
#include <cctype>

namespace tickwell::updater {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The host of "scheme://[userinfo@]host[:port]/…", brackets kept for IPv6.
std::string_view host_of(std::string_view rest) {
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (rest.starts_with('[')) return rest.substr(0, rest.find(']') + 1);
  return rest.substr(0, rest.find(':'));
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 written as four decimal parts.
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  std::size_t digits = 0;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      ++digits;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

}  // namespace

bool fetch_address_allowed(std::string_view address) {
  const std::string text = lower(address);
  if (text.find_first_of(" \t\r\n\\") != std::string::npos) return false;
  if (text.starts_with("https://")) return !host_of(std::string_view(text).substr(8)).empty();
  if (text.starts_with("http://")) return is_loopback_host(host_of(std::string_view(text).substr(7)));
  return false;
}

std::string address_on(std::string_view base, std::string_view path) {
  if (base.empty()) return {};
  return std::string(base) + std::string(path);
}

}  // namespace tickwell::updater
