// A WebKit content filter that blocks every load outside the page's own
// origin, so neither a note's content nor a future bug can reach the network
// from the page. The core fetches what little it needs itself.
#pragma once

#include <webkit2/webkit2.h>

namespace tickwell::shell {

// Compiles the filter (cached in the user's cache folder) and adds it to the
// content manager once ready; the manager is kept alive until then.
void install_content_filter(WebKitUserContentManager* manager);

}  // namespace tickwell::shell
