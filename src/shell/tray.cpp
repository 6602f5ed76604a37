/*
 * Keeps one icon and its menu in the desktop's tray, over one of two routes. create_tray loads the
 * icon, then export_item serves the item and menu on the session bus and watches for a
 * StatusNotifierWatcher. After that the watcher decides: a successful registration hides the GTK
 * status icon, a failed one or a vanished watcher shows it. Clicks and menu choices from both
 * routes end in the on_click and on_menu_item callbacks of one TrayDefinition. The bus, GTK and
 * menu callbacks carry a plain pointer to the Tray, so it must not move while they are connected.
 */
#include "tray.hpp"

#include <string>
#include <utility>

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include "config/app_config.hpp"
#include "handle.hpp"
#include "lib/fatal.hpp"
#include "tray_icon_pixels.hpp"

namespace tickwell::shell {
namespace {

using VariantPtr = Handle<GVariant, g_variant_unref>;
using NodeInfoPtr = Handle<GDBusNodeInfo, g_dbus_node_info_unref>;

// Registration passes on only the bus name, so a host has to find the item at this conventional
// path.
constexpr const char* kItemPath = "/StatusNotifierItem";
// The Menu property and the dbusmenu server both use this path; if they differed, a host would
// find no menu.
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// GDBus checks calls against this description before a handler runs, so a new property or method
// has to be listed here, with the type its handler returns, as well as handled below.
constexpr const char* kItemIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

}  // namespace

struct Tray {
  TrayDefinition definition;
  IconPixmap icon{};
  // Kept beside the packed bytes because the XEmbed icon may be made long after start, when a
  // watcher goes away.
  GObjectPtr<GdkPixbuf> pixbuf{};

  GObjectPtr<GDBusConnection> bus{};
  std::string item_name{};  // our well-known name, "org.kde.StatusNotifierItem-{pid}-1"
  guint item_registration = 0;
  guint watcher_watch = 0;
  GObjectPtr<GCancellable> pending{};  // the registration call in flight
  GObjectPtr<DbusmenuServer> menu_server{};
  GObjectPtr<DbusmenuMenuitem> menu_root{};

  // The XEmbed fallback, made the first time no watcher is there.
  GObjectPtr<GtkStatusIcon> status_icon{};
  GtkWidget* status_menu = nullptr;  // owned through the reference sunk below

  // The body runs while the members still live, so the bus is there for the unregister call.
  // Cancelling does not keep on_registered from running: it arrives later with the cancelled error
  // and returns before it reads the Tray, which is gone by then.
  ~Tray() {
    if (pending) g_cancellable_cancel(pending.get());
    if (watcher_watch != 0) g_bus_unwatch_name(watcher_watch);
    if (bus && item_registration != 0) g_dbus_connection_unregister_object(bus.get(), item_registration);
    if (status_menu != nullptr) g_object_unref(status_menu);
  }
};

// The header only declares Tray, so the delete has to stand here, where the type is complete.
void TrayDeleter::operator()(Tray* tray) const noexcept { delete tray; }

namespace {

// Builds a list with a single image. The array call copies the pixels, and "@ay" hands that
// finished value to the builder, which takes over its floating reference. A 32 by 32 icon gives
// (32, 32, 4096 bytes).
GVariant* pixmaps(const Tray& tray) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, tray.icon.argb.data(), tray.icon.argb.size(), 1);
  g_variant_builder_add(&list, "(ii@ay)", tray.icon.width, tray.icon.height, bytes);
  return g_variant_builder_end(&list);
}

GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// Answers a read with a new floating value, which GDBus takes over, or with null and an error set;
// GDBus does not allow null without an error.
GVariant* get_item_property(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                            const gchar* /*interface*/, const gchar* property, GError** error, gpointer data) {
  const auto& tray = *static_cast<Tray*>(data);
  const std::string name(property);
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(tray.definition.id.c_str());
  if (name == "Title") return g_variant_new_string(std::string(config::kIdentity.product_name).c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconPixmap") return pixmaps(tray);
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
  if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (name == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), tray.definition.tooltip.c_str(), "");
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);  // a left click activates, it opens no menu
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

// Answers before acting, so the host does not wait for the click handler; the reply also uses up
// `invocation`, which must not be touched afterwards. Scroll gets the same empty answer and has no
// further effect.
void call_item_method(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                      const gchar* /*interface*/, const gchar* method, GVariant* /*parameters*/,
                      GDBusMethodInvocation* invocation, gpointer data) {
  auto& tray = *static_cast<Tray*>(data);
  const std::string name(method);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // A host sends Activate when the left button is released over the icon,
  // SecondaryActivate for the middle button; it opens the menu on its own.
  if (name == "Activate") tray.definition.on_click({.button = TrayButton::left, .state = TrayButtonState::up});
  if (name == "SecondaryActivate") tray.definition.on_click({.button = TrayButton::middle, .state = TrayButtonState::up});
  if (name == "ContextMenu") tray.definition.on_click({.button = TrayButton::right, .state = TrayButtonState::up});
}

constexpr GDBusInterfaceVTable kItemVTable{call_item_method, get_item_property, nullptr, {}};

// --- XEmbed fallback ---------------------------------------------------------

void on_status_activate(GtkStatusIcon* /*icon*/, gpointer data) {
  static_cast<Tray*>(data)->definition.on_click({.button = TrayButton::left, .state = TrayButtonState::up});
}

void on_status_popup(GtkStatusIcon* /*icon*/, guint /*button*/, guint /*time*/, gpointer data) {
  auto& tray = *static_cast<Tray*>(data);
  // A null event makes GTK use the one being handled. The menu exists by now, since it is built
  // before this handler is connected.
  gtk_menu_popup_at_pointer(GTK_MENU(tray.status_menu), nullptr);
}

void on_status_menu_item(GtkMenuItem* item, gpointer data) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "tickwell-item-id"));
  if (id != nullptr) static_cast<Tray*>(data)->definition.on_menu_item(id);
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
// The XEmbed icon exists only on X11: elsewhere GTK's status icon has no
// tray to embed into and floods the log with criticals. Without a
// StatusNotifierItem host there is then no icon, and the window stays the way in.
void show_status_icon(Tray& tray, bool visible) {
  // Made only when first shown, so hiding an icon that was never made does nothing: if a watcher
  // accepts the item from the start, no GTK icon or menu is built. Later calls only switch the
  // visibility.
  if (!tray.status_icon) {
    if (!visible || !GDK_IS_X11_DISPLAY(gdk_display_get_default())) return;
    tray.status_icon = adopt(gtk_status_icon_new_from_pixbuf(tray.pixbuf.get()));
    gtk_status_icon_set_tooltip_text(tray.status_icon.get(), tray.definition.tooltip.c_str());
    gtk_status_icon_set_name(tray.status_icon.get(), tray.definition.id.c_str());
    tray.status_menu = gtk_menu_new();
    // Nothing else here holds on to the popup menu, so the Tray takes a reference of its own,
    // which the destructor gives back.
    g_object_ref_sink(tray.status_menu);
    for (const auto& entry : tray.definition.menu) {
      GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
      g_object_set_data_full(G_OBJECT(item), "tickwell-item-id", g_strdup(entry.id.c_str()), g_free);
      g_signal_connect(item, "activate", G_CALLBACK(on_status_menu_item), &tray);
      gtk_menu_shell_append(GTK_MENU_SHELL(tray.status_menu), item);
    }
    gtk_widget_show_all(tray.status_menu);
    g_signal_connect(tray.status_icon.get(), "activate", G_CALLBACK(on_status_activate), &tray);
    g_signal_connect(tray.status_icon.get(), "popup-menu", G_CALLBACK(on_status_popup), &tray);
  }
  gtk_status_icon_set_visible(tray.status_icon.get(), visible);
}
G_GNUC_END_IGNORE_DEPRECATIONS

// --- StatusNotifierItem --------------------------------------------------------

void on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  GError* raw_error = nullptr;
  VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  GErrorPtr error(raw_error);
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // tray is gone
  // A cancelled call must not get this far for a second reason: on_watcher_appeared cancels the
  // old call and stores a new cancellable, and the reset below would drop that one while its call
  // is still out. Any other error leaves the reply null, which brings up the XEmbed icon.
  auto& tray = *static_cast<Tray*>(data);
  tray.pending.reset();
  // Registered: the host shows the item, so the XEmbed icon would be a twin.
  show_status_icon(tray, reply == nullptr);
}

void on_watcher_appeared(GDBusConnection* bus, const gchar* /*name*/, const gchar* owner, gpointer data) {
  auto& tray = *static_cast<Tray*>(data);
  // A watcher that restarts before it answers leaves a stale call behind, whose late failure must
  // not show the XEmbed icon beside the new registration.
  if (tray.pending) g_cancellable_cancel(tray.pending.get());
  tray.pending = adopt(g_cancellable_new());
  // Each new watcher (a first one, or one that restarted) learns of the item.
  g_dbus_connection_call(bus, owner, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", tray.item_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         tray.pending.get(), on_registered, &tray);
}

// Also runs once, soon after the watch starts, if the name has no owner; that is how the fallback
// comes up on a desktop without a watcher.
void on_watcher_vanished(GDBusConnection* /*bus*/, const gchar* /*name*/, gpointer data) {
  show_status_icon(*static_cast<Tray*>(data), true);
}

// Blocks until the bus answers. Flag 4 means do not queue, so a taken name is refused at once.
// Answer 1 says the name is now ours and 4 that it already was; 3, held by another connection,
// gives false, as does a failed call.
bool own_name(GDBusConnection* bus, const std::string& name) {
  GError* raw_error = nullptr;
  VariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "RequestName",
                                               g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!reply) return false;
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  return answer == 1 || answer == 4;
}

void on_menu_item_activated(DbusmenuMenuitem* item, guint /*timestamp*/, gpointer data) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "tickwell-item-id"));
  if (id != nullptr) static_cast<Tray*>(data)->definition.on_menu_item(id);
}

// The root is only a container and its children are the entries. The root holds each child too, so
// `item` can let go at the end of its round.
void export_menu(Tray& tray) {
  tray.menu_root = adopt(dbusmenu_menuitem_new());
  for (const auto& entry : tray.definition.menu) {
    auto item = adopt(dbusmenu_menuitem_new());
    dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
    dbusmenu_menuitem_property_set_bool(item.get(), DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
    dbusmenu_menuitem_property_set_bool(item.get(), DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
    g_object_set_data_full(G_OBJECT(item.get()), "tickwell-item-id", g_strdup(entry.id.c_str()), g_free);
    g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_menu_item_activated), &tray);
    dbusmenu_menuitem_child_append(tray.menu_root.get(), item.get());
  }
  tray.menu_server = adopt(dbusmenu_server_new(kMenuPath));
  dbusmenu_server_set_root(tray.menu_server.get(), tray.menu_root.get());
}

// False when the session bus can't carry the item; the XEmbed icon serves then.
bool export_item(Tray& tray) {
  // The order matters: the object is served before the name is taken, and the watch comes last,
  // because its callback announces item_name to the desktop and a host may then read item and
  // menu. After an early false, a registration already made stays for the destructor to undo.
  GError* raw_error = nullptr;
  tray.bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!tray.bus) return false;
  // Process 4321 asks for org.kde.StatusNotifierItem-4321-1, so two running copies do not compete
  // for one name.
  tray.item_name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
  NodeInfoPtr node(g_dbus_node_info_new_for_xml(kItemIntrospection, nullptr));
  tray.item_registration = g_dbus_connection_register_object(tray.bus.get(), kItemPath, node->interfaces[0],
                                                             &kItemVTable, &tray, nullptr, nullptr);
  if (tray.item_registration == 0 || !own_name(tray.bus.get(), tray.item_name)) return false;
  export_menu(tray);
  tray.watcher_watch = g_bus_watch_name_on_connection(tray.bus.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                      on_watcher_appeared, on_watcher_vanished, &tray, nullptr);
  return true;
}

}  // namespace

std::expected<TrayPtr, std::string> create_tray(TrayDefinition definition) {
  TrayPtr tray(new Tray{.definition = std::move(definition)});
  const std::string resource(config::kWindowIconResource);
  GError* raw_error = nullptr;
  auto pixbuf = adopt(gdk_pixbuf_new_from_resource(resource.c_str(), &raw_error));
  GErrorPtr error(raw_error);
  if (!pixbuf) fatal_error("app icon");
  tray->pixbuf = std::move(pixbuf);
  // Both forms of the icon have to be ready before export_item: a host reads the packed bytes once
  // it knows the item, and the fallback draws from the pixbuf.
  tray->icon = to_argb_pixmap(tray->pixbuf.get());
  // After a false no watcher callback will come, so the fallback has to be shown from here. The
  // tray is returned even where neither route can show an icon.
  if (!export_item(*tray)) show_status_icon(*tray, true);
  return tray;
}

}  // namespace tickwell::shell
