// A stand-in desktop for the screen recorder's tests on Wayland: started under dbus-run-session with
// XDG_RUNTIME_DIR naming an empty private folder, it runs a PipeWire server and its session manager of its own,
// publishes a 320 × 240 video stream (four quarters: red, green, blue, white) and owns
// org.freedesktop.portal.Desktop with the ScreenCast interface, which hands that stream out. Each call is written
// as one line to the file named by its first argument ("SelectSources types=1 cursor_mode=2 …"); at each
// Session.Close the file named by the first argument and ".published" holds the number of pictures published since
// the last Start, so that a reader can tell what this side sent from what arrived. With "--refuse"
// the user "cancels" the choice; "--size=1920x1080" gives pictures of that size; with "--forge" another connection
// on the bus answers Start first, as if the user had cancelled. Once ready it prints the bus address;
// it ends when its standard input closes.
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/utils/result.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Three strands work together over one shared State. The GLib main loop answers the D-Bus calls,
// the tick thread sets the pace, and PipeWire's threads run the stream callbacks that fill buffers
// with the painted picture. A client creates a session, selects sources, starts, then asks for a
// descriptor; the node id that on_state stored reaches it in Start's answer. The picture's size
// and bytes are fixed before the stream exists, and what the threads share while running sits in
// atomics. The bus name is taken last, so a client that finds the service finds the stream set up
// before it.
extern char** environ;

namespace {

// The pictures' size: 320 × 240 unless "--size=W×H" (as "1920x1080") says otherwise.
std::uint32_t picture_width = 320;
std::uint32_t picture_height = 240;

// The order of the interfaces matters: on_bus and register_object pick them by index, ScreenCast
// 0, Session 1 and Request 2. GDBus checks incoming arguments against these signatures, so the
// g_variant_get formats in on_call must change together with them.
constexpr const char* INTERFACE_XML = R"(<node>
  <interface name="org.freedesktop.portal.ScreenCast">
    <method name="CreateSession"><arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/></method>
    <method name="SelectSources"><arg type="o" name="session_handle" direction="in"/><arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/></method>
    <method name="Start"><arg type="o" name="session_handle" direction="in"/><arg type="s" name="parent_window" direction="in"/><arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/></method>
    <method name="OpenPipeWireRemote"><arg type="o" name="session_handle" direction="in"/><arg type="a{sv}" name="options" direction="in"/><arg type="h" name="fd" direction="out"/></method>
    <property name="AvailableSourceTypes" type="u" access="read"/>
    <property name="AvailableCursorModes" type="u" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
  </interface>
</node>)";

// Shared by the main loop, the tick thread and PipeWire's callbacks. The atomics are the fields
// that one thread writes while another may read; the map of objects and the count of sessions
// belong to the main loop's thread and have no lock.
struct State {
    std::string calls;
    bool refuse = false;
    GDBusConnection* forger = nullptr;  // another program on the bus that answers requests it wasn't asked
    GMainLoop* loop = nullptr;
    GDBusNodeInfo* info = nullptr;
    std::string runtime;
    // Stays SPA_ID_INVALID until on_state learns the node's id; main waits for that change before
    // it takes the bus name.
    std::atomic<std::uint32_t> node{SPA_ID_INVALID};
    pw_thread_loop* pw_loop = nullptr;
    pw_stream* stream = nullptr;
    spa_hook hook{};
    std::atomic<std::uint64_t> frame{0};     // pictures published
    std::atomic<std::uint64_t> at_start{0};  // `frame` at the last Start
    std::vector<std::uint8_t> picture;       // the four quarters in BGRx, painted once
    std::atomic<std::uint64_t> refused{0};   // ticks PipeWire didn't take (its last cycle still running)
    std::atomic<std::int64_t> tick_time{0};  // nanoseconds on the monotonic clock: the next picture's time
    // Counts the Starts that were accepted, to number the restore tokens.
    unsigned sessions = 0;
    GDBusConnection* connection = nullptr;
    std::map<std::string, guint> objects;  // the request and session objects, by path
};

// An unknown path is no error: a client may close its request before the Response goes out, and
// emit_response then asks for the same removal again.
void unregister(State& s, const std::string& path) {
    const auto it = s.objects.find(path);
    if (it == s.objects.end()) return;
    g_dbus_connection_unregister_object(s.connection, it->second);
    // The erase comes last because `path` may be a reference to this entry's own key, as in main's
    // clean-up loop, and is gone afterwards.
    s.objects.erase(it);
}

// The file is opened for appending and closed again at each line, so a test can read a call's line
// while this program still runs.
void note(State& s, const std::string& line) {
    if (std::FILE* f = std::fopen(s.calls.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// Turns a unique bus name into the form the portal uses in its object paths: ":1.42" becomes
// "1_42". A client can work out the same path beforehand and listen there before it makes its
// call.
std::string sender_part(const gchar* sender) {
    std::string out;
    for (const char* c = sender; *c != '\0'; ++c) {
        if (*c == ':') continue;
        out += *c == '.' ? '_' : *c;
    }
    return out;
}

/// The options' keys and their values, "key=value" each (strings, unsigned numbers and flags).
std::string describe(GVariant* options) {
    std::string out;
    GVariantIter it;
    g_variant_iter_init(&it, options);
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // The key is borrowed from `options`, but each value comes with a reference of its own, which
    // the unref at the end of the loop's body gives back.
    while (g_variant_iter_next(&it, "{&sv}", &key, &value)) {
        // The two tokens just name the handles, so they are left out of the log. Each remaining
        // option begins with a space, which lets the caller join the text straight onto the
        // method's name: "SelectSources" and " types=1".
        if (std::strcmp(key, "handle_token") != 0 && std::strcmp(key, "session_handle_token") != 0) {
            out += ' ';
            out += key;
            out += '=';
            // An option of another type keeps its key with nothing after the equals sign.
            if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
                out += g_variant_get_string(value, nullptr);
            } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
                out += std::to_string(g_variant_get_uint32(value));
            } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
                out += g_variant_get_boolean(value) ? "true" : "false";
            }
        }
        g_variant_unref(value);
    }
    return out;
}

// One Response waiting for the main loop. It holds its own references to the connection and the
// results, and copies of the sender and path, because the call that made it has returned by the
// time it is sent; `state` is borrowed from main.
struct Pending {
    State* state;
    GDBusConnection* connection;
    std::string sender;
    std::string path;
    // The portal's response code: 0 when the request succeeded, 1 when the user cancelled it.
    guint32 code;
    GVariant* results;
};

// Runs once from the main loop and frees its Pending. The signal is addressed to the caller's
// unique name, not broadcast, and the request object goes away once its Response is out, since a
// request is answered a single time.
gboolean emit_response(gpointer data) {
    auto* p = static_cast<Pending*>(data);
    g_dbus_connection_emit_signal(p->connection, p->sender.c_str(), p->path.c_str(), "org.freedesktop.portal.Request",
                                  "Response", g_variant_new("(u@a{sv})", p->code, p->results), nullptr);
    // The signal's tuple took its own reference to the results, so this drops the one that
    // answer() made.
    g_variant_unref(p->results);
    unregister(*p->state, p->path);
    g_object_unref(p->connection);
    delete p;
    return G_SOURCE_REMOVE;
}

// Serves Close for both sessions and requests, the one method those interfaces have; the
// interface's name tells them apart.
void on_object_call(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface, const gchar*, GVariant*,
                    GDBusMethodInvocation* invocation, gpointer data) {
    auto& s = *static_cast<State*>(data);
    note(s, std::string(interface) + ".Close");
    if (std::strcmp(interface, "org.freedesktop.portal.Session") == 0) {
        // Opened with "w", so the file describes the latest Close. Its first line is the
        // difference from the count at Start: with 100 pictures at Start and 190 now it says 90.
        // The second line is the number of refused ticks since the program began, which Start
        // doesn't reset.
        if (std::FILE* f = std::fopen((s.calls + ".published").c_str(), "w")) {
            std::fprintf(f, "%llu\n%llu\n", static_cast<unsigned long long>(s.frame.load() - s.at_start.load()),
                         static_cast<unsigned long long>(s.refused.load()));
            std::fclose(f);
        }
    }
    unregister(s, path);
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void register_object(GDBusConnection* connection, State& s, const std::string& path, int interface) {
    static const GDBusInterfaceVTable VTABLE = {on_object_call, nullptr, nullptr, {}};
    s.connection = connection;
    // The registration's id is kept under the path because GDBus takes an object down by id, while
    // the callers here know the path.
    s.objects[path] = g_dbus_connection_register_object(connection, path.c_str(), s.info->interfaces[interface],
                                                        &VTABLE, &s, nullptr, nullptr);
}

/// Answers a request: its object, then (after the method's reply) its Response signal.
void answer(GDBusConnection* connection, GDBusMethodInvocation* invocation, State& s, GVariant* options, guint32 code,
            GVariant* results) {
    // The steps are ordered: the request object exists before the reply names it, and the Response
    // follows the reply, so a client never hears the outcome of a request whose handle it hasn't
    // been sent.
    const gchar* sender = g_dbus_method_invocation_get_sender(invocation);
    // The lookup leaves the token untouched when the option is missing, so the path then ends in
    // "t". With the token "abc" from ":1.5" it ends in "1_5/abc".
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    const std::string path = "/org/freedesktop/portal/desktop/request/" + sender_part(sender) + "/" + token;
    register_object(connection, s, path, 2);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    // Queued for a later turn of the main loop, not emitted here. The results arrive as a floating
    // reference; sinking it gives Pending a real one that lasts until the signal is sent.
    g_idle_add(emit_response, new Pending{&s, G_DBUS_CONNECTION(g_object_ref(connection)), sender, path, code,
                                          g_variant_ref_sink(results)});
}

// Connects to the private server's socket, or gives -1 when nobody listens there yet. It serves
// twice: main uses it to find out when the server is up, and OpenPipeWireRemote hands the
// connected descriptor to the client.
int pipewire_socket(const std::string& runtime) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s/pipewire-0", runtime.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void on_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto& s = *static_cast<State*>(data);
    GVariantBuilder empty;
    g_variant_builder_init(&empty, G_VARIANT_TYPE_VARDICT);
    if (std::strcmp(method, "CreateSession") == 0) {
        GVariant* options = nullptr;
        g_variant_get(parameters, "(@a{sv})", &options);
        const gchar* token = "s";
        g_variant_lookup(options, "session_handle_token", "&s", &token);
        const std::string session = "/org/freedesktop/portal/desktop/session/" + sender_part(sender) + "/" + token;
        // The session's object is registered before its path is sent, so the client can call Close
        // on it as soon as it learns the path.
        register_object(connection, s, session, 1);
        note(s, "CreateSession");
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
        // The portal's interface sends this handle as a string, not as an object path; a client
        // that looks it up by type depends on that.
        g_variant_builder_add(&b, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
        answer(connection, invocation, s, options, 0, g_variant_builder_end(&b));
        g_variant_unref(options);
    } else if (std::strcmp(method, "SelectSources") == 0) {
        const gchar* session = nullptr;
        GVariant* options = nullptr;
        g_variant_get(parameters, "(&o@a{sv})", &session, &options);
        // The line is written before the answer goes out, so a client that has its Response can
        // count on finding the call in the log.
        note(s, "SelectSources" + describe(options));
        answer(connection, invocation, s, options, 0, g_variant_builder_end(&empty));
        g_variant_unref(options);
    } else if (std::strcmp(method, "Start") == 0) {
        const gchar* session = nullptr;
        const gchar* parent = nullptr;
        GVariant* options = nullptr;
        g_variant_get(parameters, "(&o&s@a{sv})", &session, &parent, &options);
        note(s, "Start");
        // The count of pictures runs on across sessions, so its value is remembered here and Close
        // reports the difference.
        s.at_start.store(s.frame.load());
        // The forged Response has the path, interface and signal name of the real one and says
        // "cancelled" (1). What differs is the sender: it comes from the forger's own unique name.
        // A client that checks who sent the signal passes over it and waits for the real answer.
        if (s.forger != nullptr) {
            const gchar* token = "t";
            g_variant_lookup(options, "handle_token", "&s", &token);
            const std::string path = "/org/freedesktop/portal/desktop/request/" + sender_part(sender) + "/" + token;
            GVariantBuilder none;
            g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
            g_dbus_connection_emit_signal(s.forger, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                          g_variant_new("(ua{sv})", 1u, &none), nullptr);
            // Flushed here so that the forged signal is on its way before the real request object
            // is even registered.
            g_dbus_connection_flush_sync(s.forger, nullptr, nullptr);
        }
        // A refused Start carries code 1 and no results: no stream and no restore token, and the
        // session count stays as it was.
        if (s.refuse) {
            answer(connection, invocation, s, options, 1, g_variant_builder_end(&empty));
        } else {
            GVariantBuilder props;
            g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&props, "{sv}", "size",
                                  g_variant_new("(ii)", gint32(picture_width), gint32(picture_height)));
            g_variant_builder_add(&props, "{sv}", "source_type", g_variant_new_uint32(1));
            GVariantBuilder streams;
            g_variant_builder_init(&streams, G_VARIANT_TYPE("a(ua{sv})"));
            // An entry is the PipeWire node's id with its properties; a client connects its own
            // stream to that id.
            g_variant_builder_add(&streams, "(u@a{sv})", s.node.load(), g_variant_builder_end(&props));
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&b, "{sv}", "streams", g_variant_builder_end(&streams));
            ++s.sessions;
            // Numbered so that a test can tell one grant from the next: the first accepted Start
            // gives "restore-1", the second "restore-2".
            const std::string token = "restore-" + std::to_string(s.sessions);
            g_variant_builder_add(&b, "{sv}", "restore_token", g_variant_new_string(token.c_str()));
            answer(connection, invocation, s, options, 0, g_variant_builder_end(&b));
        }
        g_variant_unref(options);
    } else if (std::strcmp(method, "OpenPipeWireRemote") == 0) {
        note(s, "OpenPipeWireRemote");
        const int fd = pipewire_socket(s.runtime);
        GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
        // The 0 is the descriptor's index in the list sent beside the message, not a descriptor
        // number; D-Bus passes handles that way.
        g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), fds);
        g_object_unref(fds);
    }
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                      gpointer) {
    // Restore tokens belong to the ScreenCast interface from version 4 on, so a client that checks
    // the version will ask for them.
    if (std::strcmp(name, "version") == 0) return g_variant_new_uint32(4);
    return g_variant_new_uint32(3);  // screens and windows; the pointer hidden or drawn in
}

// GDBus calls this once it has the connection and before it asks for the name, so the portal
// object is in place when clients can first reach it by name.
void on_bus(GDBusConnection* connection, const gchar*, gpointer data) {
    auto* s = static_cast<State*>(data);
    static const GDBusInterfaceVTable VTABLE = {on_call, on_property, nullptr, {}};
    g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop", s->info->interfaces[0], &VTABLE, s,
                                      nullptr, nullptr);
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::printf("%s\n", address != nullptr ? address : "");
    // Standard output is buffered in full when it is a pipe; without the flush a test waiting for
    // the address would keep waiting.
    std::fflush(stdout);
}

// GDBus also calls this when no bus can be reached or another owner has the name, so in those
// cases the program ends instead of waiting for calls that can't come.
void on_lost(GDBusConnection*, const gchar*, gpointer data) { g_main_loop_quit(static_cast<State*>(data)->loop); }

gboolean on_stdin(gint, GIOCondition, gpointer data) {
    char buf[64];
    // What is typed or sent is read and dropped; the end of the input is the signal to quit.
    if (std::fgets(buf, sizeof buf, stdin) == nullptr) {
        g_main_loop_quit(static_cast<State*>(data)->loop);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

// The video stream: four quarters in BGRx, a new picture every thirtieth of a second.
void on_param(void* data, std::uint32_t id, const spa_pod* param) {
    auto* s = static_cast<State*>(data);
    // A null param means that the format was cleared; the other kinds of param need no answer
    // here.
    if (param == nullptr || id != SPA_PARAM_Format) return;
    std::uint8_t buffer[512];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    // Asks for four buffers (two to eight will do) of one block each. At 320 × 240 a block is 320
    // × 240 × 4 = 307200 bytes with rows of 1280, the same layout that paint() and on_process use.
    const auto* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
        SPA_POD_Int(int(picture_width * picture_height * 4)), SPA_PARAM_BUFFERS_stride,
        SPA_POD_Int(int(picture_width * 4)), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    // Each picture carries the time it was made, as a desktop's do.
    const auto* header = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))));
    // The header has to be asked for here: without it on_process finds no metadata in the buffer
    // and the pictures carry no time.
    const spa_pod* params[] = {buffers, header};
    pw_stream_update_params(s->stream, params, 2);
}

// Runs on PipeWire's realtime thread (PW_STREAM_FLAG_RT_PROCESS), so it takes no lock and
// allocates nothing: it copies the finished picture and exchanges values with the other threads
// through atomics.
void on_process(void* data) {
    auto* s = static_cast<State*>(data);
    pw_buffer* b = pw_stream_dequeue_buffer(s->stream);
    // With no free buffer this cycle yields no picture, and the count stays as it is.
    if (b == nullptr) return;
    spa_data& d = b->buffer->datas[0];
    if (d.data != nullptr && d.maxsize >= s->picture.size()) {
        std::memcpy(d.data, s->picture.data(), s->picture.size());
        d.chunk->offset = 0;
        d.chunk->stride = picture_width * 4;
        d.chunk->size = picture_width * picture_height * 4;
    }
    if (auto* h = static_cast<spa_meta_header*>(
            spa_buffer_find_meta_data(b->buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
        h->flags = 0;
        h->offset = 0;
        // The time is the tick's place in the schedule, not the moment of copying, so the stamps
        // keep an even step even when this callback runs late.
        h->pts = s->tick_time.load();
        h->dts_offset = 0;
        // Taken before the count goes up, so the first picture has the number 0.
        h->seq = s->frame.load();
    }
    ++s->frame;
    pw_stream_queue_buffer(s->stream, b);
}

void on_state(void* data, pw_stream_state, pw_stream_state state, const char*) {
    auto* s = static_cast<State*>(data);
    // The stream's node has its id once the stream is paused or streaming; asking in an earlier
    // state could store an invalid one.
    if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) {
        s->node.store(pw_stream_get_node_id(s->stream));
    }
}

// The four quarters: red, green, blue, white.
void paint(State& s) {
    s.picture.resize(std::size_t{picture_width} * picture_height * 4);
    for (std::uint32_t y = 0; y < picture_height; ++y) {
        for (std::uint32_t x = 0; x < picture_width; ++x) {
            // For an odd size the extra column goes to the right and the extra row to the bottom:
            // a width of 5 has columns 0 and 1 on the left and 2 to 4 on the right.
            const bool right = x >= picture_width / 2;
            const bool bottom = y >= picture_height / 2;
            std::uint8_t r = 0, g = 0, bl = 0;
            if (!right && !bottom) r = 255;
            if (right && !bottom) g = 255;
            if (!right && bottom) bl = 255;
            if (right && bottom) r = g = bl = 255;
            // BGRx keeps blue first. At 320 × 240 the pixel at x 160, y 0 starts at byte 640 and
            // holds 0, 255, 0, 255: green.
            std::uint8_t* px = s.picture.data() + (std::size_t{y} * picture_width + x) * 4;
            px[0] = bl;
            px[1] = g;
            px[2] = r;
            px[3] = 255;
        }
    }
}

// A picture every thirtieth of a second on a thread of its own, on a fixed schedule (a late tick doesn't move
// the ones after it), until `stop`.
void tick(State& s, const std::atomic<bool>& stop) {
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!stop.load()) {
        // The step is 33333333 ns. It is shorter than a second, so one carry below is enough to
        // bring the nanoseconds back into the range clock_nanosleep accepts.
        next.tv_nsec += 1'000'000'000L / 30;
        if (next.tv_nsec >= 1'000'000'000L) {
            next.tv_nsec -= 1'000'000'000L;
            ++next.tv_sec;
        }
        // The wake-up time is absolute, so time spent in the loop doesn't add up; if it has
        // already passed, the call returns at once and the loop catches up.
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        // Stored before the trigger, because the on_process call it sets off reads it as the
        // picture's time.
        s.tick_time.store(std::int64_t{next.tv_sec} * 1'000'000'000 + next.tv_nsec);
        // PipeWire's objects belong to its loop's thread; another thread may call on them only
        // while holding this lock.
        pw_thread_loop_lock(s.pw_loop);
        if (pw_stream_trigger_process(s.stream) < 0) ++s.refused;
        pw_thread_loop_unlock(s.pw_loop);
    }
}

// The server and its session manager talk on standard error: a test's log keeps only its own lines.
pid_t spawn(const char* program) {
    pid_t pid = -1;
    char* argv[] = {const_cast<char*>(program), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Asks the process to end and waits for it, so that no zombie is left and the caller goes on only
// when it is gone.
void end(pid_t pid) {
    // kill() takes -1 as "every process that may be signalled", so the pid of a failed spawn must
    // not get that far.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fake_screencast CALLS-FILE [--refuse] [--size=WxH]\n");
        return 2;
    }
    State state;
    state.calls = argv[1];
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--refuse") == 0) state.refuse = true;
        if (std::strcmp(argv[i], "--forge") == 0) {
            // A connection of its own, not GLib's shared one, so that the bus gives the forger a
            // different unique name from the portal's.
            state.forger = g_dbus_connection_new_for_address_sync(
                std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
        }
        unsigned w = 0;
        unsigned h = 0;
        // Both numbers must be read and lie between 2 and 8192, else the size stays as it was:
        // "--size=1x100" leaves 320 × 240. The lower limit gives each quarter at least one pixel.
        if (std::sscanf(argv[i], "--size=%ux%u", &w, &h) == 2 && w >= 2 && h >= 2 && w <= 8192 && h <= 8192) {
            picture_width = w;
            picture_height = h;
        }
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) return 2;
    state.runtime = runtime;
    paint(state);

    const pid_t server = spawn("pipewire");
    for (int i = 0; i < 500; ++i) {  // its socket within five seconds
        const int fd = pipewire_socket(state.runtime);
        // The connection was just a test of the server, so it is closed at once; clients get fresh
        // ones later.
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Started once the wait for the socket is over, because the session manager is itself a client
    // of that server.
    const pid_t manager = spawn("wireplumber");

    pw_init(&argc, &argv);
    state.pw_loop = pw_thread_loop_new("fake-screencast", nullptr);
    pw_context* context = pw_context_new(pw_thread_loop_get_loop(state.pw_loop), nullptr, 0);
    pw_thread_loop_start(state.pw_loop);
    // The loop's thread is running from here on, so the stream is set up under its lock.
    pw_thread_loop_lock(state.pw_loop);
    pw_core* core = pw_context_connect(context, nullptr, 0);
    if (core == nullptr) {
        std::fprintf(stderr, "fake_screencast: no PipeWire server\n");
        pw_thread_loop_unlock(state.pw_loop);
        end(manager);
        end(server);
        return 1;
    }
    state.stream = pw_stream_new(core, "fake screen",
                                 pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video",
                                                   PW_KEY_MEDIA_CATEGORY, "Source", nullptr));
    // Static because the listener keeps a pointer to this table for as long as the stream lives.
    // The callbacks that aren't set stay null and are skipped.
    static const pw_stream_events EVENTS = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = on_state;
        e.param_changed = on_param;
        e.process = on_process;
        return e;
    }();
    pw_stream_add_listener(state.stream, &state.hook, &EVENTS, &state);
    std::uint8_t buffer[512];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_rectangle size{picture_width, picture_height};
    spa_fraction rate{30, 1};
    const auto* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_Fraction(&rate)));
    const spa_pod* params[] = {format};
    // As a driver the stream starts its cycles when tick() triggers them, not at another node's
    // pace. Mapped buffers give on_process a plain pointer to write through.
    pw_stream_connect(
        state.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS),
        params, 1);
    pw_thread_loop_unlock(state.pw_loop);
    // The lock is released first: on_state runs on the loop's thread and couldn't store the id
    // while main held it.
    for (int i = 0; i < 500 && state.node.load() == SPA_ID_INVALID; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    state.loop = g_main_loop_new(nullptr, FALSE);
    state.info = g_dbus_node_info_new_for_xml(INTERFACE_XML, nullptr);
    const guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop",
                                       G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name, on_lost, &state, nullptr);
    g_unix_fd_add(0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, &state);
    std::atomic<bool> stop_ticks{false};
    // The thread borrows `state` and `stop_ticks` by reference, so it must be joined before either
    // goes, and before the stream it triggers is destroyed.
    std::thread ticks([&] { tick(state, stop_ticks); });
    g_main_loop_run(state.loop);
    stop_ticks.store(true);
    ticks.join();
    while (!state.objects.empty()) unregister(state, state.objects.begin()->first);
    g_bus_unown_name(owner);
    if (state.forger != nullptr) g_object_unref(state.forger);

    // The tick thread has ended by now, but PipeWire's loop still runs, so the stream and its
    // connection are taken down under the lock.
    pw_thread_loop_lock(state.pw_loop);
    pw_stream_destroy(state.stream);
    pw_core_disconnect(core);
    pw_thread_loop_unlock(state.pw_loop);
    // Called after the unlock: stopping waits for the loop's thread, which needs the lock to
    // finish. The context and the loop are freed once that thread is gone.
    pw_thread_loop_stop(state.pw_loop);
    pw_context_destroy(context);
    pw_thread_loop_destroy(state.pw_loop);
    g_dbus_node_info_unref(state.info);
    g_main_loop_unref(state.loop);
    // The session manager ends first, while the server it is connected to still runs.
    end(manager);
    end(server);
    return 0;
}
