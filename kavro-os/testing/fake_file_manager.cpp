// A stand-in file manager for tests: owns org.freedesktop.FileManager1 on the session bus it was started on and
// answers ShowFolders, ShowItems and ShowItemProperties, writing one line per call ("ShowItems uri …") to the file
// named by its argument before it answers. Once it owns the name it prints the bus address on standard output; it
// ends when its standard input closes.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* INTERFACE_XML = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
    <method name="ShowItems"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
  </interface>
</node>)";

struct State {
    std::string calls;
    GMainLoop* loop = nullptr;
    GDBusNodeInfo* info = nullptr;
};

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer data) {
    auto* state = static_cast<State*>(data);
    std::string line = method;
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    const gchar* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) {
        line += ' ';
        line += uri;
    }
    g_variant_iter_free(uris);
    if (std::FILE* f = std::fopen(state->calls.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void on_bus(GDBusConnection* connection, const gchar*, gpointer data) {
    auto* state = static_cast<State*>(data);
    static const GDBusInterfaceVTable VTABLE = {on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1", state->info->interfaces[0], &VTABLE,
                                      state, nullptr, nullptr);
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::printf("%s\n", address != nullptr ? address : "");
    std::fflush(stdout);
}

void on_lost(GDBusConnection*, const gchar*, gpointer data) { g_main_loop_quit(static_cast<State*>(data)->loop); }

gboolean on_stdin(gint, GIOCondition, gpointer data) {
    char buf[64];
    if (std::fgets(buf, sizeof buf, stdin) == nullptr) {
        g_main_loop_quit(static_cast<State*>(data)->loop);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_file_manager CALLS-FILE\n");
        return 2;
    }
    State state;
    state.calls = argv[1];
    state.loop = g_main_loop_new(nullptr, FALSE);
    state.info = g_dbus_node_info_new_for_xml(INTERFACE_XML, nullptr);
    const guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                                       on_bus, on_name, on_lost, &state, nullptr);
    g_unix_fd_add(0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, &state);
    g_main_loop_run(state.loop);
    g_bus_unown_name(owner);
    g_dbus_node_info_unref(state.info);
    g_main_loop_unref(state.loop);
    return 0;
}
