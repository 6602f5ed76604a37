// The page's files, built into the executable and served to the web view under
// the page's origin.
#pragma once

#include <webkit2/webkit2.h>

namespace tickwell::shell {

// Makes the embedded files reachable; once, before anything looks them up.
void register_embedded_files();

// Answers every "tickwell://" request of the context from the embedded files.
void serve_page_files(WebKitWebContext* context);

// The bundle's 32 x 32 icon as every window's default icon. A build without
// the icon leaves windows without one.
void set_default_window_icon();

}  // namespace tickwell::shell
