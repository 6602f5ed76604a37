// The shell services the page may call, as "service:operation" names. Anything
// not listed is refused; the program's own commands are always allowed.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace tickwell::config {

struct ServicePermission {
  std::string_view service;
  std::span<const std::string_view> operations;
};

namespace permitted {

inline constexpr std::array<std::string_view, 8> kApp{
    "version",     "name",              "identifier",      "shell-version",
    "bundle-type", "register-listener", "remove-listener", "supports-multiple-windows",
};
inline constexpr std::array<std::string_view, 4> kEvent{"emit", "emit-to", "listen", "unlisten"};
inline constexpr std::array<std::string_view, 8> kPath{
    "resolve-directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is-absolute",
};
inline constexpr std::array<std::string_view, 5> kImage{"new", "from-bytes", "from-path", "rgba", "size"};
inline constexpr std::array<std::string_view, 18> kMenu{
    "new",        "append",     "prepend",     "insert",     "remove",          "remove-at",
    "items",      "get",        "popup",       "text",       "set-text",        "is-enabled",
    "set-enabled", "is-checked", "set-checked", "set-accelerator", "set-as-app-menu",
    "set-as-window-menu",
};
inline constexpr std::array<std::string_view, 10> kTray{
    "new",         "get-by-id", "remove-by-id", "set-icon",          "set-menu",
    "set-tooltip", "set-title", "set-visible",  "set-temp-dir-path", "set-show-menu-on-left-click",
};
inline constexpr std::array<std::string_view, 1> kResources{"close"};
inline constexpr std::array<std::string_view, 4> kWebView{"list", "position", "size", "toggle-devtools"};
inline constexpr std::array<std::string_view, 25> kWindow{
    "title",          "theme",           "scale-factor",    "inner-size",      "outer-size",
    "inner-position", "outer-position",  "current-monitor", "primary-monitor", "monitor-from-point",
    "available-monitors", "cursor-position", "is-fullscreen", "is-minimized",   "is-maximized",
    "is-focused",     "is-decorated",    "is-resizable",    "is-maximizable",  "is-minimizable",
    "is-closable",    "is-visible",      "is-enabled",      "is-always-on-top", "internal-toggle-maximize",
};
inline constexpr std::array<std::string_view, 3> kDialog{"open", "save", "message"};
inline constexpr std::array<std::string_view, 2> kOpener{"open-url", "reveal-item-in-dir"};
inline constexpr std::array<std::string_view, 2> kProcess{"exit", "restart"};
inline constexpr std::array<std::string_view, 4> kUpdater{"check", "download", "install", "download-and-install"};
// The maker's web site: its address (for the download and changelog pages) and
// the one fetch the page may have made, "/version.json".
inline constexpr std::array<std::string_view, 2> kUpdateSite{"address", "fetch-version"};
// The maker's support e-mail address, for the support page.
inline constexpr std::array<std::string_view, 1> kSupport{"address"};

}  // namespace permitted

// Not here on purpose: the global-shortcut service (the page changes the
// shortcut through its command), the window-state store, and every window
// operation that changes a window other than the maximise toggle.
inline constexpr std::array<ServicePermission, 15> kPagePermissions{{
    {"app", permitted::kApp},
    {"event", permitted::kEvent},
    {"path", permitted::kPath},
    {"image", permitted::kImage},
    {"menu", permitted::kMenu},
    {"tray", permitted::kTray},
    {"resources", permitted::kResources},
    {"webview", permitted::kWebView},
    {"window", permitted::kWindow},
    {"dialog", permitted::kDialog},
    {"opener", permitted::kOpener},
    {"process", permitted::kProcess},
    {"updater", permitted::kUpdater},
    {"update-site", permitted::kUpdateSite},
    {"support", permitted::kSupport},
}};

// The addresses the external opener may hand to the desktop: a prefix each,
// matched exactly (the pattern's "*" stands for any rest).
inline constexpr std::array<std::string_view, 4> kOpenerScope{"mailto:", "tel:", "http://", "https://"};

}  // namespace tickwell::config
