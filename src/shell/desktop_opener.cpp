/*
 * Asks GIO to open an address with the desktop's default program, and turns a failure into a text
 * with the address and GIO's reason.
 */
#include "desktop_opener.hpp"

#include <gio/gio.h>

#include "handle.hpp"

namespace tickwell::shell {

std::expected<void, std::string> open_with_default_program(const std::string& address) {
  GError* raw_error = nullptr;
  const gboolean launched = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &raw_error);
  GErrorPtr error(raw_error);
  if (launched) return {};
  return std::unexpected("Could not open " + address + ": " +
                         (error ? std::string(error->message) : std::string("no program for it")));
}

}  // namespace tickwell::shell
