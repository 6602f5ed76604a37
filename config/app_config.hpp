// The application's fixed settings, built into the executable: who it is, how
// its one window looks, where the page is served from. Update settings: release_settings.hpp.
#pragma once

#include <string_view>

#include "config/build_settings.hpp"

namespace tickwell::config {

struct Identity {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view description;
  std::string_view author;
  std::string_view executable;
};

inline constexpr Identity kIdentity{
    .product_name = "Tickwell",
    .version = build::kVersion,
    .identifier = "com.brindleway.tickwell",
    .description = "A calm, local-first project task manager",
    .author = "Tickwell",
    .executable = "tickwell",
};

struct WindowConfig {
  std::string_view label;
  std::string_view page;  // a file of the embedded page
  std::string_view title;
  int width = 0;  // logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centred = false;
  bool resizable = false;  // a resizable window can also be maximised and minimised
  bool closable = false;
  bool decorated = false;
  bool visible = false;
  bool focused = false;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
};

// The only window. It has no maximum size, and its theme follows the desktop.
inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .page = "index.html",
    .title = "Tickwell",
    .width = 1200,
    .height = 780,
    .min_width = 860,
    .min_height = 620,
    .centred = true,
    .resizable = true,
    .closable = true,
    .decorated = true,
    .visible = true,
    .focused = true,
};

// The page is served from memory under this origin. Its local storage belongs
// to the origin, so neither part may change between versions.
inline constexpr std::string_view kPageScheme = "tickwell";
inline constexpr std::string_view kPageHost = "localhost";
inline constexpr std::string_view kPageOrigin = "tickwell://localhost";

// Where the embedded files live in the executable's resources: the page's build
// output under "page/", the bundle's icons under "icons/".
inline constexpr std::string_view kResourcePrefix = "/com/brindleway/tickwell";
inline constexpr std::string_view kWindowIconResource = "/com/brindleway/tickwell/icons/32x32.png";

// The web view's own files (local storage, caches), kept apart from the
// database, backups and inbox that share the application's data folder.
inline constexpr std::string_view kWebViewFolder = "webview";

}  // namespace tickwell::config
