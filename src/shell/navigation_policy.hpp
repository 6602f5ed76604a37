// Where the web view may go: it stays on the page's origin; web and mail links
// that ask for a new window go to the desktop's default program instead.
#pragma once

#include <webkit2/webkit2.h>

#include "lib/bridge.hpp"

namespace tickwell::shell {

// `services` (its opener) must outlive the view.
void enforce_navigation_policy(WebKitWebView* view, ShellServices& services);

}  // namespace tickwell::shell
