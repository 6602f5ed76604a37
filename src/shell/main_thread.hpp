// The one gate to the main thread: GTK and WebKit may only be touched there.
#pragma once

#include <functional>

namespace tickwell::shell {

// Runs the task on the main loop, later; safe to call from any thread.
void post_to_main(std::function<void()> task);

}  // namespace tickwell::shell
