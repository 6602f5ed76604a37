// The checks between the page and the shell's services: which services the
// page may call, and which addresses may leave the program for the desktop.
#pragma once

#include <optional>
#include <string_view>

namespace tickwell {

// A shell service call named as "service:operation".
struct ServiceCall {
  std::string_view service;
  std::string_view operation;
};

// Splits "service:operation"; none when the name has no colon (a command name).
std::optional<ServiceCall> split_service_call(std::string_view name);

// True only for an operation the page's permission table lists; every other
// name, unknown services included, is refused.
bool is_permitted(const ServiceCall& call);

// The external opener's scope: "mailto:*", "tel:*", "http://*" or "https://*",
// matched exactly as written.
bool opener_address_allowed(std::string_view address);

// A page link or window.open() that asks for a new window: only web and mail
// addresses within the opener's scope go to the desktop's default program.
bool new_window_target_allowed(std::string_view address);

}  // namespace tickwell
