/*
 * Keeps subscriptions by id and a set of events waiting for a listener. A sender asks
 * `listened_or_held`; once a listener is added, `take_held` hands over what waited.
 */
#include "event_listeners.hpp"

#include <algorithm>
#include <utility>

namespace tickwell {

std::uint64_t add_listener(EventListeners& listeners, std::string event) {
  const std::uint64_t id = listeners.next_id++;
  listeners.event_by_id.emplace(id, std::move(event));
  return id;
}

bool remove_listener(EventListeners& listeners, std::uint64_t id) { return listeners.event_by_id.erase(id) > 0; }

bool has_listener(const EventListeners& listeners, std::string_view event) {
  return std::ranges::any_of(listeners.event_by_id, [event](const auto& entry) { return entry.second == event; });
}

// A set, so an event held twice is delivered once.
void hold_until_listened(EventListeners& listeners, std::string event) { listeners.held.insert(std::move(event)); }

bool listened_or_held(EventListeners& listeners, std::string_view event) {
  if (has_listener(listeners, event)) return true;
  if (listeners.wait_for_listener.contains(event)) hold_until_listened(listeners, std::string(event));
  return false;
}

bool take_held(EventListeners& listeners, std::string_view event) {
  const auto held = listeners.held.find(event);
  // Without a listener the event stays held for a later call.
  if (held == listeners.held.end() || !has_listener(listeners, event)) return false;
  listeners.held.erase(held);
  return true;
}

// Held events and `next_id` survive, so old ids can't match new subscriptions.
void forget_listeners(EventListeners& listeners) { listeners.event_by_id.clear(); }

}  // namespace tickwell
