// The page's origin and the files served under it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tickwell {

// Sent with every file of the page. Only the page's own files may run as
// script or style: no inline script or style element, no eval, no frames or
// plugins, no requests to any other origin, no <base> and no form posts. A
// script that found its way into a note's text could therefore never run,
// in the page or in a frame it made.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; "
    "script-src 'self'; "
    "style-src 'self'; "
    "img-src 'self' data:; "
    "font-src 'self' data:; "
    "connect-src 'self'; "
    "manifest-src 'self'; "
    "media-src 'self'; "
    "frame-src 'none'; "
    "child-src 'none'; "
    "worker-src 'none'; "
    "object-src 'none'; "
    "base-uri 'none'; "
    "form-action 'none'; "
    "frame-ancestors 'none'";

// True for an address on the page's own origin, "tickwell://localhost/...".
bool is_app_uri(std::string_view uri);

// Where a frame of the window may go: the page's origin, or an empty document
// ("about:blank", "about:srcdoc") that inherits it.
bool navigation_allowed(std::string_view uri);

// The embedded file an address of the page's origin asks for, relative to the
// page's folder ("index.html", "assets/index.js"); "/" means "index.html". None
// for other origins and for paths that try to leave the folder.
std::optional<std::string> page_file_for_uri(std::string_view uri);

// The MIME type to serve a page file with, from its extension.
std::string_view mime_type_for(std::string_view file);

}  // namespace tickwell
