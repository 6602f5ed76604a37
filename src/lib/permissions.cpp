/*
 * Answers each permission question from constant tables, by exact text comparison and with no
 * state kept between calls.
 */
#include "permissions.hpp"

#include <algorithm>

#include "config/permissions.hpp"

namespace tickwell {

std::optional<ServiceCall> split_service_call(std::string_view name) {
  // The first colon splits, so "a:b:c" gives "a" and "b:c". Both parts are views into name's text
  // and must not outlive it.
  const auto colon = name.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return ServiceCall{.service = name.substr(0, colon), .operation = name.substr(colon + 1)};
}

bool is_permitted(const ServiceCall& call) {
  for (const auto& entry : config::kPagePermissions) {
    if (entry.service == call.service) {
      // The first entry for a service decides; a second entry for the same service would not be
      // consulted.
      return std::ranges::find(entry.operations, call.operation) != entry.operations.end();
    }
  }
  return false;
}

bool opener_address_allowed(std::string_view address) {
  return std::ranges::any_of(config::kOpenerScope,
                             [address](std::string_view prefix) { return address.starts_with(prefix); });
}

bool new_window_target_allowed(std::string_view address) {
  return opener_address_allowed(address) && !address.starts_with("tel:");
}

}  // namespace tickwell
