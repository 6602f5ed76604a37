// The tray icon: a StatusNotifierItem on the session bus with its menu
// exported through dbusmenu, and an XEmbed status icon where no
// StatusNotifierWatcher is running.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "lib/tray.hpp"

namespace tickwell::shell {

struct Tray;

struct TrayDeleter {
  void operator()(Tray* tray) const noexcept;
};
using TrayPtr = std::unique_ptr<Tray, TrayDeleter>;

// Puts the icon in the tray; it stays for as long as the result lives. Ends
// the process with "app icon" when the executable carries no window icon.
std::expected<TrayPtr, std::string> create_tray(TrayDefinition definition);

}  // namespace tickwell::shell
