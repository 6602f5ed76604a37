// Where the web view may go: it stays on the page's origin; web and mail links
// that ask for a new window go to the desktop's default program instead.
#pragma once

#include <webkit2/webkit2.h>

namespace tickwell::shell {

void enforce_navigation_policy(WebKitWebView* view);

}  // namespace tickwell::shell
