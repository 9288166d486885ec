#include "shell/gtk/single_instance.h"

#include <gio/gio.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "shell/gtk/gobject_ptr.h"

namespace tarnwick::shell::gtk {

namespace {

constexpr const char* INTERFACE = "com.brisendal.tarnwick.Instance";
constexpr const char* OPEN_URLS = "OpenUrls";
constexpr const char* INTROSPECTION = R"(<node>
  <interface name="com.brisendal.tarnwick.Instance">
    <method name="OpenUrls"><arg type="as" name="urls" direction="in"/></method>
  </interface>
</node>)";
// The bus's answers to RequestName.
constexpr guint32 PRIMARY_OWNER = 1;
constexpr guint32 ALREADY_OWNER = 4;
constexpr int HANDOVER_TIMEOUT_MS = 10'000;

// "com.example.app" is served at "/com/example/app".
std::string object_path(std::string_view identifier) {
  std::string path = "/" + std::string(identifier);
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  return path;
}

GVariant* url_list(const std::vector<std::string>& urls) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (const auto& url : urls) g_variant_builder_add(&builder, "s", url.c_str());
  return g_variant_new("(as)", &builder);
}

}  // namespace

struct SingleInstance::Impl {
  GObjectPtr<GDBusConnection> bus;
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  guint registration = 0;
  std::string owned_name;  // once the bus gave it to this launch
  std::thread thread;

  std::mutex mutex;
  Receiver receiver;                            // guarded by mutex
  std::vector<std::vector<std::string>> early;  // guarded by mutex: links heard before a receiver

  ~Impl() {
    // Given back at once, so that a launch that follows (a restart) can take it.
    if (!owned_name.empty()) {
      GVariant* released = g_dbus_connection_call_sync(
          bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "ReleaseName", g_variant_new("(s)", owned_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
          -1, nullptr, nullptr);
      if (released) g_variant_unref(released);
    }
    if (registration) g_dbus_connection_unregister_object(bus.get(), registration);
    if (thread.joinable()) {
      // Quit from inside the loop: a quit before it runs would be lost.
      g_main_context_invoke(
          context,
          [](gpointer running) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(running));
            return G_SOURCE_REMOVE;
          },
          loop);
      thread.join();
    }
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  void hear(std::vector<std::string> urls) {
    std::lock_guard lock(mutex);
    if (receiver) {
      receiver(std::move(urls));
    } else {
      early.push_back(std::move(urls));
    }
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self) {
    if (g_strcmp0(method, OPEN_URLS) != 0) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
      return;
    }
    std::vector<std::string> urls;
    GVariantIter* iter = nullptr;
    const gchar* url = nullptr;
    g_variant_get(parameters, "(as)", &iter);
    while (g_variant_iter_next(iter, "&s", &url)) urls.emplace_back(url);
    g_variant_iter_free(iter);
    static_cast<Impl*>(self)->hear(std::move(urls));
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  std::expected<void, std::string> serve(const std::string& path) {
    GError* error = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTROSPECTION, &error);
    if (!node) return std::unexpected(take_error(error));
    static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    // Calls are dispatched in the context that is the thread's default while registering.
    g_main_context_push_thread_default(context);
    registration = g_dbus_connection_register_object(bus.get(), path.c_str(), node->interfaces[0],
                                                     &vtable, this, nullptr, &error);
    g_main_context_pop_thread_default(context);
    g_dbus_node_info_unref(node);
    if (!registration) return std::unexpected(take_error(error));
    thread = std::thread([this] {
      g_main_context_push_thread_default(context);
      g_main_loop_run(loop);
      g_main_context_pop_thread_default(context);
    });
    return {};
  }
};

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SingleInstance::~SingleInstance() = default;

std::expected<SingleInstance::Claim, std::string> SingleInstance::claim(
    std::string_view identifier, const std::vector<std::string>& urls) {
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) return std::unexpected("no session bus: " + take_error(error));
  const std::string name(identifier);
  const std::string path = object_path(identifier);

  auto impl = std::make_unique<Impl>();
  impl->bus = add_ref(bus.get());
  // Served before the name is taken, so a later launch never finds the name without the object.
  if (auto served = impl->serve(path); !served) return std::unexpected(served.error());
  GVariant* owned = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!owned) return std::unexpected("could not ask for the bus name: " + take_error(error));
  guint32 answer = 0;
  g_variant_get(owned, "(u)", &answer);
  g_variant_unref(owned);
  if (answer == PRIMARY_OWNER || answer == ALREADY_OWNER) {
    impl->owned_name = name;
    return Claim{std::unique_ptr<SingleInstance>(new SingleInstance(std::move(impl)))};
  }
  impl.reset();
  GVariant* handed = g_dbus_connection_call_sync(
      bus.get(), name.c_str(), path.c_str(), INTERFACE, OPEN_URLS, url_list(urls), nullptr,
      G_DBUS_CALL_FLAGS_NONE, HANDOVER_TIMEOUT_MS, nullptr, &error);
  if (!handed) return std::unexpected("the running launch did not answer: " + take_error(error));
  g_variant_unref(handed);
  return Claim{};
}

void SingleInstance::listen(Receiver receive) {
  std::lock_guard lock(impl_->mutex);
  impl_->receiver = std::move(receive);
  for (auto& urls : impl_->early) impl_->receiver(std::move(urls));
  impl_->early.clear();
}

}  // namespace tarnwick::shell::gtk
