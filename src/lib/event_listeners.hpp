// The page's event subscriptions as the core sees them: which events have a
// listener, so that an event nobody listens to costs nothing.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tickwell {

struct EventListeners {
  std::map<std::uint64_t, std::string> event_by_id;
  std::uint64_t next_id = 1;  // never reused within a run, even across page loads
  // Events sent before anyone listened, kept for the first listener (a start
  // with the composer asked for comes before the page subscribes).
  std::set<std::string, std::less<>> held;
  // Events that, sent while nobody listens (the page still starting or
  // reloading), wait for the first listener instead of being dropped.
  std::set<std::string, std::less<>> wait_for_listener;
};

std::uint64_t add_listener(EventListeners& listeners, std::string event);
// False when the id is not (or no longer) registered.
bool remove_listener(EventListeners& listeners, std::uint64_t id);
bool has_listener(const EventListeners& listeners, std::string_view event);
// Keeps `event` (with a null payload) until a listener for it is added.
void hold_until_listened(EventListeners& listeners, std::string event);
// True when `event` has a listener to send it to; one without that waits for
// a listener (`wait_for_listener`) is held for it.
bool listened_or_held(EventListeners& listeners, std::string_view event);
// True once for a held event that now has a listener: the caller sends it.
bool take_held(EventListeners& listeners, std::string_view event);
// A new page load forgets every subscription of the old one.
void forget_listeners(EventListeners& listeners);

}  // namespace tickwell
