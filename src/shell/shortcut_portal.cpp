/*
 * Gets a global shortcut from the desktop portal by comparing what is wanted with what the desktop
 * has granted. portal_want() records the wish and schedules settle(), which takes one step: probe,
 * create a session, bind, or close. The portal's answers arrive later as Response signals, whose
 * handlers update `session`, `bound`, `declined` or `session_refused` and lead back to settle()
 * until nothing is left to do. `busy` keeps requests from overlapping. The callbacks borrow the
 * ShortcutPortal by raw pointer, so it must keep its address, and its destructor cancels and
 * unsubscribes them.
 */
#include "shortcut_portal.hpp"

#include <string_view>

namespace tickwell::shell {
namespace {

using VariantPtr = Handle<GVariant, g_variant_unref>;

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";
constexpr const char* kShortcutId = "quick-capture";
constexpr const char* kShortcutDescription = "Open Tickwell's task composer";

void settle(ShortcutPortal& portal);

// The shared cancellable is cancelled when the ShortcutPortal is destroyed, so reply callbacks
// test this before they touch their `data`.
bool cancelled(const GError* error) { return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

// Zeroing the id through the reference makes a repeated call harmless, so callers needn't know
// whether a subscription exists.
void unsubscribe(ShortcutPortal& portal, guint& subscription) {
  if (subscription != 0 && portal.bus) g_dbus_connection_signal_unsubscribe(portal.bus.get(), subscription);
  subscription = 0;
}

// The portal answers a call with a Request object whose path it derives from
// our unique name and the token we pass; its Response signal can come at any
// moment after the call, so we listen on that path before calling.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  // For example, the unique name ":1.42" and the token "tickwell7" give
  // "/org/freedesktop/portal/desktop/request/1_42/tickwell7". The colon and dots must go because
  // an object path can't contain them.
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// A new number for each request gives it a path of its own, so a late Response to an earlier
// request doesn't match the current subscription.
std::string take_token(ShortcutPortal& portal) { return "tickwell" + std::to_string(portal.next_token++); }

using ResponseHandler = void (*)(ShortcutPortal&, guint32 code, GVariant* results);

// Owned by the signal subscription through the destroy function passed with it; removing the
// subscription frees it.
struct PendingResponse {
  ShortcutPortal* portal;
  ResponseHandler handle;
};

void on_response(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/, const gchar* /*interface*/,
                 const gchar* /*signal*/, GVariant* parameters, gpointer data) {
  // Copied out first, because the unsubscribe below gives up the memory `data` points to.
  const auto pending = *static_cast<PendingResponse*>(data);
  ShortcutPortal& portal = *pending.portal;
  unsubscribe(portal, portal.response_subscription);  // frees `data`
  // Code 0 is success; the handlers treat any other value as a refusal.
  guint32 code = 2;
  GVariant* raw_results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &code, &raw_results);
  VariantPtr results(raw_results);
  // Cleared before settle(), which would otherwise return without taking the next step.
  portal.busy = false;
  pending.handle(portal, code, results.get());
  settle(portal);
}

// One slot for the subscription is enough, because `busy` lets one request out at a time.
void listen_for_response(ShortcutPortal& portal, const std::string& path, ResponseHandler handle) {
  unsubscribe(portal, portal.response_subscription);
  portal.response_subscription = g_dbus_connection_signal_subscribe(
      portal.bus.get(), kPortalName, kRequestInterface, "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_response,
      new PendingResponse{&portal, handle}, [](gpointer data) { delete static_cast<PendingResponse*>(data); });
}

// A call that failed outright (no such method, access denied) gets no Response.
void on_request_sent(GObject* source, GAsyncResult* result, gpointer data) {
  GError* raw_error = nullptr;
  VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  GErrorPtr error(raw_error);
  // A reply merely confirms that the portal took the request; the outcome comes through
  // on_response().
  if (cancelled(error.get()) || reply) return;
  auto& portal = *static_cast<ShortcutPortal*>(data);
  unsubscribe(portal, portal.response_subscription);
  portal.busy = false;
  // Without a session the failed call was CreateSession, otherwise BindShortcuts. Either mark
  // keeps the settle() below from repeating the same request straight away.
  if (portal.session.empty()) {
    portal.session_refused = true;
  } else {
    portal.declined = portal.asking;
    portal.asking.reset();
  }
  settle(portal);
}

void forget_session(ShortcutPortal& portal) {
  unsubscribe(portal, portal.closed_subscription);
  portal.session.clear();
  portal.bound.reset();
  portal.trigger.clear();
}

void on_session_closed(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                       const gchar* /*interface*/, const gchar* /*signal*/, GVariant* /*parameters*/, gpointer data) {
  // The desktop ended the session: the shortcut is gone until asked again.
  auto& portal = *static_cast<ShortcutPortal*>(data);
  // Recorded as declined so that portal_problem() reports the loss and not a request still
  // pending. It must be read before forget_session() resets `bound`.
  portal.declined = portal.bound;
  forget_session(portal);
}

void on_session_created(ShortcutPortal& portal, guint32 code, GVariant* results) {
  const gchar* handle = nullptr;
  // Older portals answer the handle as a text, newer ones as an object path.
  if (code != 0 || (!g_variant_lookup(results, "session_handle", "&s", &handle) &&
                    !g_variant_lookup(results, "session_handle", "&o", &handle))) {
    // Stops settle() from asking again until portal_want() brings a new combination.
    portal.session_refused = true;
    return;
  }
  // `handle` points into `results`, which on_response() releases afterwards, so the path is
  // copied.
  portal.session = handle;
  portal.closed_subscription = g_dbus_connection_signal_subscribe(
      portal.bus.get(), kPortalName, kSessionInterface, "Closed", portal.session.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_session_closed, &portal, nullptr);
}

void create_session(ShortcutPortal& portal) {
  const std::string token = take_token(portal);
  portal.busy = true;
  // The same token goes into the path here and into "handle_token" below; if they differed, the
  // Response would arrive on a path nobody listens to.
  listen_for_response(portal, request_path(portal.bus.get(), token), on_session_created);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(token.c_str()));
  g_dbus_connection_call(portal.bus.get(), kPortalName, kPortalPath, kShortcutsInterface, "CreateSession",
                         g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         portal.cancellable.get(), on_request_sent, &portal);
}

// The trigger the desktop reports for our shortcut in a bind's results.
std::string reported_trigger(GVariant* results) {
  GVariantIter* shortcuts = nullptr;
  if (!g_variant_lookup(results, "shortcuts", "a(sa{sv})", &shortcuts)) return {};
  std::string trigger;
  const gchar* id = nullptr;
  GVariant* properties = nullptr;
  // The loop frees `properties` before each next step, so the description is copied out at once.
  // It runs to the end on purpose: leaving early would leak the current `properties`.
  while (g_variant_iter_loop(shortcuts, "(&s@a{sv})", &id, &properties)) {
    const gchar* description = nullptr;
    if (std::string_view(id) == kShortcutId && g_variant_lookup(properties, "trigger_description", "&s", &description)) {
      trigger = description;
    }
  }
  g_variant_iter_free(shortcuts);
  return trigger;
}

// Works with `asking`, because `wanted` may have changed while the request was out. Say A was
// asked, the wish became B and the desktop accepts A: `bound` becomes A, and the settle() that
// follows sees the difference from B and calls bind() again.
void on_bound(ShortcutPortal& portal, guint32 code, GVariant* results) {
  if (code == 0) {
    portal.bound = portal.asking;
    portal.trigger = reported_trigger(results);
    portal.declined.reset();
  } else {
    portal.bound.reset();
    portal.trigger.clear();
    portal.declined = portal.asking;
  }
  portal.asking.reset();
}

void bind(ShortcutPortal& portal, const KeyCombination& combination) {
  const std::string token = take_token(portal);
  portal.busy = true;
  portal.asking = combination;
  listen_for_response(portal, request_path(portal.bus.get(), token), on_bound);
  const std::string trigger = portal_trigger(combination);
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(kShortcutDescription));
  g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(trigger.c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  // Adding the builder ends it and moves its content into the array, so `properties` needs no
  // clearing.
  g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &properties);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_dbus_connection_call(portal.bus.get(), kPortalName, kPortalPath, kShortcutsInterface, "BindShortcuts",
                         g_variant_new("(oa(sa{sv})sa{sv})", portal.session.c_str(), &shortcuts, "", &options),
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, portal.cancellable.get(),
                         on_request_sent, &portal);
}

// Needs a bus and a session. The call takes no cancellable, since the destructor has already
// cancelled the shared one when it gets here. forget_session() comes last because it clears the
// path the call is sent to.
void close_session(ShortcutPortal& portal) {
  g_dbus_connection_call(portal.bus.get(), kPortalName, portal.session.c_str(), kSessionInterface, "Close", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  forget_session(portal);
}

void on_shortcut_signal(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                        const gchar* /*interface*/, const gchar* signal, GVariant* parameters, gpointer data) {
  auto& portal = *static_cast<ShortcutPortal*>(data);
  const gchar* session = nullptr;
  const gchar* id = nullptr;
  g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, nullptr, nullptr);
  // The subscriptions aren't tied to a session, so signals for an earlier session or another
  // shortcut id are dropped here, as are those that come while nothing is bound.
  if (portal.session != session || std::string_view(id) != kShortcutId || !portal.bound) return;
  portal.handler(std::string_view(signal) == "Activated" ? KeyState::pressed : KeyState::released);
}

void on_version(GObject* source, GAsyncResult* result, gpointer data) {
  GError* raw_error = nullptr;
  VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  GErrorPtr error(raw_error);
  if (cancelled(error.get())) return;
  auto& portal = *static_cast<ShortcutPortal*>(data);
  if (!reply) {
    // settle() and portal_want() probe just from `not_yet`, so this answer stands for the life of
    // the object.
    portal.probe = ShortcutPortal::Probe::absent;
    return;
  }
  GVariant* raw_value = nullptr;
  g_variant_get(reply.get(), "(v)", &raw_value);
  VariantPtr value(raw_value);
  // A value of another type leaves `version` as it was; portal_can_configure() depends on it.
  if (value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) portal.version = g_variant_get_uint32(value.get());
  portal.probe = ShortcutPortal::Probe::present;
  // Subscribed before settle() can start a bind, so that no press is missed once the shortcut is
  // granted. Both signals share one handler, which tells them apart by name.
  for (auto [signal, subscription] : {std::pair{"Activated", &portal.activated_subscription},
                                      std::pair{"Deactivated", &portal.deactivated_subscription}}) {
    *subscription = g_dbus_connection_signal_subscribe(portal.bus.get(), kPortalName, kShortcutsInterface, signal,
                                                       kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       on_shortcut_signal, &portal, nullptr);
  }
  settle(portal);
}

// Whether the session bus offers the interface at all: asking for its version
// answers that (and starts the portal where the desktop starts it on demand).
void probe(ShortcutPortal& portal) {
  GError* raw_error = nullptr;
  portal.bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!portal.bus) {
    portal.probe = ShortcutPortal::Probe::absent;
    return;
  }
  // Set before the call goes out, so that a settle() or portal_want() in the meantime doesn't
  // start a second probe.
  portal.probe = ShortcutPortal::Probe::asking;
  g_dbus_connection_call(portal.bus.get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, portal.cancellable.get(), on_version, &portal);
}

// Brings the desktop's side in line with `wanted`, one request at a time; each
// answer calls it again.
void settle(ShortcutPortal& portal) {
  using Probe = ShortcutPortal::Probe;
  if (portal.probe == Probe::not_yet) probe(portal);
  // A wish that changes during a request waits here, and the answer calls settle() again. If it is
  // withdrawn while a session is being created, the new session is stored first and then closed by
  // that later pass.
  if (portal.probe != Probe::present || portal.busy) return;
  if (!portal.wanted) {
    if (!portal.session.empty()) close_session(portal);
    return;
  }
  if (portal.session_refused) return;
  // Creating and binding are separate passes: on_session_created() fills `session`, and the next
  // settle() goes on to the bind.
  if (portal.session.empty()) {
    create_session(portal);
  } else if (portal.bound != portal.wanted && portal.declined != portal.wanted) {
    // Reached when the wish is neither bound nor declined. Without the test for `declined`, each
    // refusal would lead straight to another request for the same combination.
    bind(portal, *portal.wanted);
  }
}

gboolean on_settle(gpointer data) {
  auto& portal = *static_cast<ShortcutPortal*>(data);
  // The source ends when this returns, so its id is forgotten first; the destructor must not
  // remove it again, and portal_want() may then schedule a new one.
  portal.settle_source = 0;
  settle(portal);
  return G_SOURCE_REMOVE;
}

}  // namespace

ShortcutPortal::~ShortcutPortal() {
  // Pending calls now finish as cancelled, and their callbacks return without using this object.
  g_cancellable_cancel(cancellable.get());
  if (settle_source != 0) g_source_remove(settle_source);
  for (guint* subscription :
       {&response_subscription, &activated_subscription, &deactivated_subscription, &closed_subscription}) {
    unsubscribe(*this, *subscription);
  }
  // Comes after the unsubscribing, so the Closed signal this may cause no longer reaches
  // on_session_closed().
  if (bus && !session.empty()) close_session(*this);
}

void portal_want(ShortcutPortal& portal, std::optional<KeyCombination> combination) {
  if (combination) {
    // A new wish is worth another try where the desktop said no before.
    portal.session_refused = false;
    portal.declined.reset();
  }
  portal.wanted = std::move(combination);
  // Several wishes in one turn of the main loop share one idle callback, and settle() acts on the
  // last. Going from A to nothing to B at once therefore doesn't close the session in between.
  if (portal.settle_source == 0) portal.settle_source = g_idle_add(on_settle, &portal);
  // Started here and not left to the idle callback, so a missing session bus already shows in
  // portal_unavailable() when this returns.
  if (portal.probe == ShortcutPortal::Probe::not_yet) probe(portal);
}

// False while the probe is still waiting for its answer: not known yet doesn't count as
// unavailable.
bool portal_unavailable(const ShortcutPortal& portal) {
  return portal.probe == ShortcutPortal::Probe::absent || portal.session_refused;
}

// Both must match. After a change from A to B, `bound` may still be A, but A is no longer wanted
// and B not yet granted, so the answer is false for either.
bool portal_bound(const ShortcutPortal& portal, const KeyCombination& combination) {
  return portal.bound == combination && portal.wanted == combination;
}

// The order matters: a declined combination isn't bound either, so it would be reported as pending
// if that test came first. An empty text means there is nothing to report, which includes a
// combination that isn't the current wish.
std::string portal_problem(const ShortcutPortal& portal, const KeyCombination& combination) {
  if (portal_unavailable(portal)) return std::string(kNoGlobalShortcuts);
  if (portal.wanted != combination) return {};
  if (portal.declined == combination) return std::string(kShortcutDeclined);
  if (portal.bound != combination) return std::string(kShortcutPending);
  return {};
}

// ConfigureShortcuts came with version 2 of the interface, and it takes the path of an open
// session.
bool portal_can_configure(const ShortcutPortal& portal) {
  return portal.probe == ShortcutPortal::Probe::present && portal.version >= 2 && !portal.session.empty();
}

// Success means that the request was sent. No callback is passed, so a refusal by the desktop
// isn't reported.
std::expected<void, std::string> portal_configure(ShortcutPortal& portal) {
  if (!portal_can_configure(portal)) return std::unexpected("the desktop has no settings for this app's shortcuts");
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_dbus_connection_call(portal.bus.get(), kPortalName, kPortalPath, kShortcutsInterface, "ConfigureShortcuts",
                         g_variant_new("(osa{sv})", portal.session.c_str(), "", &options), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  return {};
}

}  // namespace tickwell::shell
