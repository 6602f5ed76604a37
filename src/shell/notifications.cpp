/*
 * Talks to the desktop's notification service over D-Bus in two separate ways. The probe makes
 * blocking calls and returns plain flags, touching no shared state. Showing a notice is
 * asynchronous: the first one connects and subscribes to the service's signals, the Notify reply
 * then files the service's id with the task id in `task_by_id`, and the two signal handlers use
 * that map to pass on a chosen action or to drop a closed entry. The destructor cancels and
 * unsubscribes, because the callbacks hold raw pointers to the DesktopNotifications.
 */
#include "notifications.hpp"

#include <memory>

#include "config/app_config.hpp"

namespace tickwell::shell {
namespace {

using VariantPtr = Handle<GVariant, g_variant_unref>;

constexpr const char* kServiceName = "org.freedesktop.Notifications";
constexpr const char* kServicePath = "/org/freedesktop/Notifications";
constexpr const char* kServiceInterface = "org.freedesktop.Notifications";
// Applies to each call by itself. With a bus that answers nothing, NameHasOwner and
// ListActivatableNames both run out, so a probe waits about 2 x 2000 ms = 4 s in these calls.
constexpr int kProbeTimeoutMs = 2000;

GObjectPtr<GDBusConnection> session_bus() {
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  return bus;
}

// Null stands for any failure: an error, a timeout or a reply of another type than `reply_type`. A
// non-null reply can therefore be unpacked with the matching format without a further check.
VariantPtr call_bus(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                    const char* method, GVariant* parameters, const char* reply_type) {
  GError* raw_error = nullptr;
  VariantPtr reply(g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                               G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs,
                                               nullptr, &raw_error));
  GErrorPtr error(raw_error);
  return reply;
}

bool service_present(GDBusConnection* bus) {
  auto owned = call_bus(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                        g_variant_new("(s)", kServiceName), "(b)");
  gboolean has_owner = FALSE;
  // When the call failed, `has_owner` stays FALSE and the list of activatable names still gets its
  // chance.
  if (owned) g_variant_get(owned.get(), "(b)", &has_owner);
  if (has_owner) return true;
  // A desktop may start its notification daemon on the first call.
  auto activatable = call_bus(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "ListActivatableNames", nullptr, "(as)");
  if (!activatable) return false;
  // The reply is a tuple around one array, so child 0 is the list itself. This reference must stay
  // alive while "&s" hands out names that point into it.
  VariantPtr names(g_variant_get_child_value(activatable.get(), 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, names.get());
  const gchar* name = nullptr;
  while (g_variant_iter_next(&iter, "&s", &name)) {
    if (g_strcmp0(name, kServiceName) == 0) return true;
  }
  return false;
}

void on_action_invoked(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                       const gchar* /*interface*/, const gchar* /*signal*/, GVariant* parameters, gpointer data) {
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  // The subscription accepts any sender, so the shape is checked first; g_variant_get() requires a
  // matching type.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  guint32 id = 0;
  const gchar* action = nullptr;
  g_variant_get(parameters, "(u&s)", &id, &action);
  const auto found = notifications.task_by_id.find(id);
  if (found == notifications.task_by_id.end()) return;  // another program's, or already closed
  // A copy, so the id stays valid even if the map entry goes while `on_action` runs.
  const std::string task_id = found->second;
  notifications.on_action(action, task_id);
}

void on_closed(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/, const gchar* /*interface*/,
               const gchar* /*signal*/, GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
  guint32 id = 0;
  guint32 reason = 0;
  g_variant_get(parameters, "(uu)", &id, &reason);
  // Erasing an id that isn't in the map does nothing, so other programs' notifications need no
  // test here.
  static_cast<DesktopNotifications*>(data)->task_by_id.erase(id);
}

// `bus` doubles as the mark that the subscriptions were made. When the session bus can't be
// reached it stays null, so the next notice tries again.
bool connect(DesktopNotifications& notifications) {
  if (notifications.bus) return true;
  notifications.bus = session_bus();
  if (!notifications.bus) return false;
  // Any sender: the service's unique name changes when it restarts; the ids
  // we keep tell our notifications apart.
  notifications.action_subscription = g_dbus_connection_signal_subscribe(
      notifications.bus.get(), nullptr, kServiceInterface, "ActionInvoked", kServicePath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_action_invoked, &notifications, nullptr);
  notifications.closed_subscription = g_dbus_connection_signal_subscribe(
      notifications.bus.get(), nullptr, kServiceInterface, "NotificationClosed", kServicePath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_closed, &notifications, nullptr);
  return true;
}

// Travels with one Notify call until its reply. The task id is a copy, since the notice may be
// gone by then; `notifications` is borrowed.
struct PendingNotify {
  DesktopNotifications* notifications;
  std::string task_id;
};

void on_notify_sent(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes ownership first, so that the early return below frees it too.
  std::unique_ptr<PendingNotify> pending(static_cast<PendingNotify*>(data));
  GError* raw_error = nullptr;
  VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  GErrorPtr error(raw_error);
  // Cancelled means the owner is gone: `pending->notifications` with it.
  if (!reply) return;
  guint32 id = 0;
  g_variant_get(reply.get(), "(u)", &id);
  pending->notifications->task_by_id[id] = std::move(pending->task_id);
}

}  // namespace

DesktopNotifications::~DesktopNotifications() {
  // Makes outstanding Notify calls finish with an error; on_notify_sent() then returns before it
  // follows its pointer to this object.
  g_cancellable_cancel(cancellable.get());
  if (bus) {
    if (action_subscription != 0) g_dbus_connection_signal_unsubscribe(bus.get(), action_subscription);
    if (closed_subscription != 0) g_dbus_connection_signal_unsubscribe(bus.get(), closed_subscription);
  }
}

NotificationSupport probe_notifications() {
  NotificationSupport support;
  auto bus = session_bus();
  if (!bus || !service_present(bus.get())) return support;
  // Set before the capabilities are asked: if that call fails, notices are still shown, with the
  // body sent unescaped.
  support.available = true;
  auto capabilities = call_bus(bus.get(), kServiceName, kServicePath, kServiceInterface, "GetCapabilities", nullptr,
                               "(as)");
  if (!capabilities) return support;
  VariantPtr list(g_variant_get_child_value(capabilities.get(), 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, list.get());
  const gchar* capability = nullptr;
  while (g_variant_iter_next(&iter, "&s", &capability)) {
    if (g_strcmp0(capability, "body-markup") == 0) support.body_markup = true;
  }
  return support;
}

void show_notification(DesktopNotifications& notifications, const ReminderNotice& notice, bool body_markup) {
  if (!connect(notifications)) return;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Pairs of key and label; a task's reminder can also cross it off.
  g_variant_builder_add(&actions, "s", "open");
  g_variant_builder_add(&actions, "s", "Open");
  // A task's notice sends four strings (open, Open, done, Done), the summary's two. The key of a
  // pair comes back in ActionInvoked; the label is what the user sees.
  if (!notice.task_id.empty()) {
    g_variant_builder_add(&actions, "s", "done");
    g_variant_builder_add(&actions, "s", "Done");
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const std::string identifier(config::kIdentity.identifier);
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(identifier.c_str()));

  // A service that reads markup would take a bare ampersand as syntax, while a plain-text one
  // would show the escape literally. Null means the body goes out as it is.
  GCharPtr escaped(body_markup ? g_markup_escape_text(notice.body.c_str(), -1) : nullptr);
  const std::string product(config::kIdentity.product_name);
  // Id 0 asks for a new notification instead of replacing one, and -1 leaves the duration to the
  // service. g_variant_new() copies the strings and consumes both builders, so the locals may go
  // at return.
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", product.c_str(), 0U, identifier.c_str(),
                                       notice.summary.c_str(), escaped ? escaped.get() : notice.body.c_str(),
                                       &actions, &hints, -1);
  // on_notify_sent() runs after a failure as well as after a reply, and frees the PendingNotify.
  g_dbus_connection_call(notifications.bus.get(), kServiceName, kServicePath, kServiceInterface, "Notify", parameters,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, notifications.cancellable.get(),
                         on_notify_sent, new PendingNotify{&notifications, notice.task_id});
}

}  // namespace tickwell::shell
