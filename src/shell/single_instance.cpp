#include "single_instance.hpp"

#include <cstdio>
#include <string>

#include <unistd.h>

#include "config/app_config.hpp"
#include "lib/single_instance.hpp"

namespace tickwell::shell {
namespace {

using VariantPtr = Handle<GVariant, g_variant_unref>;
using NodeInfoPtr = Handle<GDBusNodeInfo, g_dbus_node_info_unref>;

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.SingleInstance.DBus">
    <method name="ExecuteCallback">
      <arg type="as" name="argv" direction="in"/>
      <arg type="s" name="cwd" direction="in"/>
    </method>
  </interface>
</node>)xml";

// org.freedesktop.DBus.RequestName: the flag and the answers used here.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

// The running copy may be busy starting its web view before it answers.
constexpr int kHandOverTimeoutMs = 20'000;

void on_method_call(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                    const gchar* /*interface*/, const gchar* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer data) {
  if (std::string(method) != kInstanceMethod) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               "unknown method");
    return;
  }
  // The working folder is not used, and of the arguments only whether they
  // ask for the composer: every later launch brings this copy forward.
  std::vector<std::string> arguments;
  GVariantIter* iter = nullptr;
  g_variant_get(parameters, "(ass)", &iter, nullptr);
  const gchar* argument = nullptr;
  while (iter != nullptr && g_variant_iter_next(iter, "&s", &argument)) arguments.emplace_back(argument);
  if (iter != nullptr) g_variant_iter_free(iter);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  (*static_cast<std::function<void(std::vector<std::string>)>*>(data))(std::move(arguments));
}

constexpr GDBusInterfaceVTable kVTable{on_method_call, nullptr, nullptr, {}};

std::string working_folder() {
  GCharPtr folder(g_get_current_dir());
  return folder ? folder.get() : "";
}

bool hand_over(GDBusConnection* bus, const std::string& name, const std::string& path, int argc, char** argv,
               GDBusCallFlags flags = G_DBUS_CALL_FLAGS_NONE) {
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("as"));
  for (int i = 0; i < argc; ++i) g_variant_builder_add(&arguments, "s", argv[i]);
  const std::string interface(kInstanceInterface);
  const std::string method(kInstanceMethod);
  const std::string folder = working_folder();
  GError* raw_error = nullptr;
  VariantPtr reply(g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), interface.c_str(), method.c_str(),
                                               g_variant_new("(ass)", &arguments, folder.c_str()), nullptr,
                                               flags, kHandOverTimeoutMs, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  return reply != nullptr;
}

// The bus's answer to RequestName, or 0 when the call failed.
guint32 request_name(GDBusConnection* bus, const std::string& name) {
  GError* raw_error = nullptr;
  VariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "RequestName",
                                               g_variant_new("(su)", name.c_str(), kDoNotQueue),
                                               G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                               &raw_error));
  GErrorPtr error(raw_error);
  if (!reply) return 0;
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  return answer;
}

}  // namespace

InstanceGuard::~InstanceGuard() {
  if (bus && registration != 0) g_dbus_connection_unregister_object(bus.get(), registration);
}

InstanceRole take_single_instance(InstanceGuard& guard, int argc, char** argv) {
  GError* raw_error = nullptr;
  guard.bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  // Without a session bus there is no one to hand over to: run.
  if (!guard.bus) return InstanceRole::first;

  const std::string name = instance_bus_name(config::kIdentity.identifier);
  const std::string path = instance_object_path(name);
  // The object is served before the name is taken, so a copy that sees the
  // name can always call it. Calls wait for the main loop to run.
  NodeInfoPtr node(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
  guard.registration = g_dbus_connection_register_object(guard.bus.get(), path.c_str(), node->interfaces[0],
                                                         &kVTable, &guard.on_second_launch, nullptr, nullptr);

  // The running copy may end between our request and our call; then the name
  // is free again and the next round takes it.
  for (int round = 0; round < 3; ++round) {
    const guint32 answer = request_name(guard.bus.get(), name);
    if (answer == kPrimaryOwner || answer == kAlreadyOwner) return InstanceRole::first;
    if (answer == 0) return InstanceRole::first;  // the bus refused to say: run rather than vanish
    if (hand_over(guard.bus.get(), name, path, argc, argv)) return InstanceRole::handed_over;
  }
  std::fprintf(stderr, "Tickwell is already running but did not answer\n");
  return InstanceRole::failed;
}

void release_single_instance(InstanceGuard& guard) {
  if (!guard.bus) return;
  if (guard.registration != 0) g_dbus_connection_unregister_object(guard.bus.get(), guard.registration);
  guard.registration = 0;
  const std::string name = instance_bus_name(config::kIdentity.identifier);
  GError* raw_error = nullptr;
  VariantPtr reply(g_dbus_connection_call_sync(guard.bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", name.c_str()),
                                               G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                               &raw_error));
  GErrorPtr error(raw_error);  // best effort: the bus also frees the name when this process's connection ends
}

bool hand_over_to_running_copy(int argc, char** argv) {
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!bus) return false;
  const std::string name = instance_bus_name(config::kIdentity.identifier);
  // No auto-start: with no copy running the bus answers at once that no one
  // owns the name, and the caller goes on to start the app.
  return hand_over(bus.get(), name, instance_object_path(name), argc, argv, G_DBUS_CALL_FLAGS_NO_AUTO_START);
}

}  // namespace tickwell::shell
