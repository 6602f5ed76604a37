// The page's event subscriptions as the core sees them: which events have a
// listener, so that an event nobody listens to costs nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tickwell {

struct EventListeners {
  std::map<std::uint64_t, std::string> event_by_id;
  std::uint64_t next_id = 1;  // never reused within a run, even across page loads
};

std::uint64_t add_listener(EventListeners& listeners, std::string event);
// False when the id is not (or no longer) registered.
bool remove_listener(EventListeners& listeners, std::uint64_t id);
bool has_listener(const EventListeners& listeners, std::string_view event);
// A new page load forgets every subscription of the old one.
void forget_listeners(EventListeners& listeners);

}  // namespace tickwell
