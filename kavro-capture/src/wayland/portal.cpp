// The desktop portal's ScreenCast exchange over D-Bus (GDBus), on a connection of its own whose signals are
// dispatched on the asking thread. Each request's answer comes as a Response signal on the request's object,
// which is listened for before the request is made and taken only from the portal's own connection.
#include "kavro_capture/portal.h"

#include "wayland/answer.h"

#include <fmt/format.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace kavro_capture::portal {

namespace {

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* OBJECT = "/org/freedesktop/portal/desktop";
constexpr const char* SCREENCAST = "org.freedesktop.portal.ScreenCast";
constexpr const char* REQUEST = "org.freedesktop.portal.Request";
constexpr const char* SESSION = "org.freedesktop.portal.Session";
/// How long one method call may take to be answered (the user's choice comes later, as a signal).
constexpr int CALL_MS = 30'000;
/// How long asking whether the portal is there may take: the interface asks while it draws.
constexpr int ASK_MS = 1'500;
/// The source types and pointer modes of the portal's interface.
constexpr guint32 MONITOR = 1;
// These values are bits: the portal's properties offer them combined, so 3 means both screens and
// windows.
constexpr guint32 WINDOW = 2;
constexpr guint32 POINTER_HIDDEN = 1;
constexpr guint32 POINTER_EMBEDDED = 2;
/// Keep the permission while this program runs (the portal then gives a restore token).
constexpr guint32 PERSIST_WHILE_RUNNING = 1;
/// How long whether the portal answers is taken as known.
constexpr auto ANSWER_KEPT = std::chrono::seconds(2);

// An unset variable and an empty one read the same.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

struct VariantUnref {
    void operator()(GVariant* v) const {
        if (v != nullptr) g_variant_unref(v);
    }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

struct ErrorFree {
    void operator()(GError* e) const {
        if (e != nullptr) g_error_free(e);
    }
};

// An error sent by the other side carries a prefix with its D-Bus name; stripping rewrites the
// message, so the text is read again afterwards. The result is a copy, but the error must still be
// alive during the call and stays the caller's to free.
std::string message_of(GError* e) {
    if (e == nullptr) return "no answer";
    gchar* remote = g_dbus_error_get_remote_error(e);
    std::string text = e->message;
    if (remote != nullptr) {
        g_dbus_error_strip_remote_error(e);
        text = e->message;
        g_free(remote);
    }
    return text;
}

CaptureError failed(const std::string& why) {
    return CaptureError::failed(fmt::format("The desktop's screen sharing couldn't start ({})", why));
}

// Gives kavro4242_0, then kavro4242_1 for process 4242. Tokens become part of an object path, so
// they may hold only letters, digits and underscores. The counter is atomic because exchanges may
// run on several threads.
std::string next_token() {
    static std::atomic<unsigned> counter{0};
    return fmt::format("kavro{}_{}", ::getpid(), counter.fetch_add(1));
}

/// A private connection to the session bus, its signals dispatched on `context`.
GDBusConnection* connect(const std::string& bus, GError** error) {
    // An empty bus means the user's session bus, looked up here.
    std::string address = bus;
    if (address.empty()) {
        gchar* a = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error);
        if (a == nullptr) return nullptr;
        address = a;
        g_free(a);
    }
    // The message bus flag makes GDBus say Hello to the bus, which is what gives this connection
    // its unique name; ask() builds request paths from that name. The caller owns the returned
    // reference.
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error);
}

/// The unique name that owns the portal's name now; none when nobody does.
std::optional<std::string> owner_of(GDBusConnection* c) {
    GVariant* reply = g_dbus_connection_call_sync(
        c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
        g_variant_new("(s)", PORTAL), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, CALL_MS, nullptr, nullptr);
    if (reply == nullptr) return std::nullopt;
    const gchar* owner = nullptr;
    // The & form borrows the text from the reply, so it is copied before the reply is released.
    g_variant_get(reply, "(&s)", &owner);
    std::string out = owner;
    g_variant_unref(reply);
    return out;
}

// Reads one unsigned property of the ScreenCast interface. No reply in time, an error and a value
// of another type all give none, so callers choose their own fallback.
std::optional<guint32> property_u(GDBusConnection* c, const char* name, int timeout_ms = CALL_MS) {
    GVariant* reply = g_dbus_connection_call_sync(c, PORTAL, OBJECT, "org.freedesktop.DBus.Properties", "Get",
                                                  g_variant_new("(ss)", SCREENCAST, name), G_VARIANT_TYPE("(v)"),
                                                  G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, nullptr);
    if (reply == nullptr) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::optional<guint32> out;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return out;
}

// Lives on the stack of request() and is filled by the two signal callbacks. These run only while
// that thread iterates the context, so no lock is needed, but both must be unsubscribed before
// request() returns.
struct Waiter {
    bool done = false;
    // Starts as the portal's code for "ended some other way", so an answer that can't be read
    // counts as a failure; 0 is success and 1 is the user's refusal.
    guint32 code = 2;
    Variant results;
    bool portal_gone = false;
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
    auto* w = static_cast<Waiter*>(data);
    // Only the first answer counts.
    if (w->done) return;
    w->done = true;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;  // a malformed answer fails
    GVariant* results = nullptr;
    // The @ form hands over a new reference, which the Variant then owns.
    g_variant_get(parameters, "(u@a{sv})", &w->code, &results);
    w->results.reset(results);
}

void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      gpointer data) {
    const gchar* name = nullptr;
    const gchar* old_owner = nullptr;
    const gchar* new_owner = nullptr;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
    g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
    // An empty new owner means the portal left the bus. Without this flag request() would go on
    // waiting, as the wait for the user has no time limit.
    if (g_strcmp0(name, PORTAL) == 0 && (new_owner == nullptr || *new_owner == '\0')) {
        static_cast<Waiter*>(data)->portal_gone = true;
    }
}

// Does nothing itself; being due is enough to wake the blocked loop in request().
gboolean on_tick(gpointer) { return G_SOURCE_CONTINUE; }

/// One exchange with the portal: the connection, its context and the portal's unique name.
struct Exchange {
    GMainContext* context = nullptr;
    GDBusConnection* connection = nullptr;
    // The portal's unique name; signals are accepted from it alone. The next field is this
    // program's own name on the bus.
    std::string owner;
    std::string unique;
    std::function<bool()> cancelled;

    // GDBus delivers signals to the context that is the thread's default at the time of
    // subscribing, so this is pushed before anything subscribes. The object has to be made, used
    // and destroyed on one thread.
    Exchange() : context(g_main_context_new()) { g_main_context_push_thread_default(context); }
    ~Exchange() {
        // The connection is released first, so that the loop below can drain what it left on the
        // context while that context still exists.
        if (connection != nullptr) g_object_unref(connection);
        // Whatever the connection still queued on the context is dispatched and dropped before it goes.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    /// Calls `method` with `parameters` (their options carry `token`) and waits for its Response.
    tl::expected<Variant, CaptureError> request(const char* method, GVariant* parameters, const std::string& token) {
        // Declared before the subscriptions, which hold its address until unsubscribe() runs.
        Waiter w;
        std::string path = request_path(unique, token);
        // Subscribed before the call, because the portal may send its Response before the method's
        // reply has been read.
        guint id = g_dbus_connection_signal_subscribe(connection, owner.c_str(), REQUEST, "Response", path.c_str(),
                                                      nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, &w, nullptr);
        const guint gone = g_dbus_connection_signal_subscribe(
            connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
            PORTAL, G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, &w, nullptr);
        GError* error = nullptr;
        // This blocks without iterating the context: a Response that comes meanwhile is queued and
        // reaches on_response in the loop below. The call consumes the floating parameters.
        GVariant* reply =
            g_dbus_connection_call_sync(connection, PORTAL, OBJECT, SCREENCAST, method, parameters,
                                        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, CALL_MS, nullptr, &error);
        // Takes id by reference, so after the path changes below it removes the newer
        // subscription.
        const auto unsubscribe = [&] {
            g_dbus_connection_signal_unsubscribe(connection, id);
            g_dbus_connection_signal_unsubscribe(connection, gone);
        };
        if (reply == nullptr) {
            unsubscribe();
            std::unique_ptr<GError, ErrorFree> owned(error);
            return tl::unexpected(failed(message_of(error)));
        }
        const gchar* handle = nullptr;
        g_variant_get(reply, "(&o)", &handle);
        if (path != handle) {  // a portal older than request tokens names its own object
            g_dbus_connection_signal_unsubscribe(connection, id);
            // The handle points into the reply, so it is copied before the reply is released.
            path = handle;
            id = g_dbus_connection_signal_subscribe(connection, owner.c_str(), REQUEST, "Response", path.c_str(),
                                                    nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, &w, nullptr);
        }
        g_variant_unref(reply);
        // g_main_context_iteration blocks until some source is ready; this one is ready every 100
        // ms, so a cancellation is noticed even while no signal comes.
        GSource* tick = g_timeout_source_new(100);
        g_source_set_callback(tick, on_tick, nullptr, nullptr);
        g_source_attach(tick, context);
        bool cancelled_now = false;
        // Runs until the answer, the portal's exit or a closed connection. The user may take as
        // long as they like.
        while (!w.done && !w.portal_gone && !g_dbus_connection_is_closed(connection)) {
            if (cancelled && cancelled()) {
                cancelled_now = true;
                // Asks the portal to drop the request, so its dialog doesn't stay up after the
                // caller has given up. The outcome is ignored, as the request fails either way.
                g_dbus_connection_call_sync(connection, PORTAL, path.c_str(), REQUEST, "Close", nullptr, nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, CALL_MS, nullptr, nullptr);
                break;
            }
            g_main_context_iteration(context, TRUE);
        }
        g_source_destroy(tick);
        g_source_unref(tick);
        unsubscribe();
        // The order matters: cancelling wins over the rest, and an answer that did arrive counts
        // even if the portal left right after it.
        if (cancelled_now) return tl::unexpected(CaptureError::failed("The recording was cancelled"));
        if (!w.done) return tl::unexpected(failed("the desktop's portal went away"));
        if (w.code == 1) return tl::unexpected(CaptureError::screen_not_allowed());
        // An unreadable answer also ends here, through the starting code 2 and its empty results.
        if (w.code != 0 || !w.results) return tl::unexpected(failed(fmt::format("{} was refused", method)));
        return std::move(w.results);
    }
};

// The token must be the one also given to Exchange::request, which works out the path of the
// answer from it.
GVariantBuilder options_with(const std::string& token) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&b, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    return b;
}

}  // namespace

Desktop Desktop::now() { return Desktop{env("XDG_SESSION_TYPE"), env("WAYLAND_DISPLAY"), env("DISPLAY")}; }

// A stated session type decides alone: "x11" with WAYLAND_DISPLAY set is not Wayland. The display
// is looked at only when the type is empty.
bool Desktop::wayland() const {
    return session_type == "wayland" || (session_type.empty() && !wayland_display.empty());
}

// Decides from its arguments alone, without asking the bus. On Wayland the portal comes first,
// then X11 programs through XWayland with a note, and with neither, recording is marked as not
// possible.
Choice choose(const Desktop& desktop, bool portal_answers) {
    Choice c;
    if (!desktop.wayland()) return c;  // X11 says itself when its display can't be opened
    if (portal_answers) {
        c.path = Path::Portal;
        return c;
    }
    if (!desktop.x_display.empty()) {
        c.note =
            "The desktop's screen sharing portal doesn't answer, so only the windows of X11 programs (XWayland) "
            "are recorded.";
        return c;
    }
    c.possible = false;
    c.note =
        "The desktop's screen sharing portal doesn't answer: install and start xdg-desktop-portal with your "
        "desktop's back end to record the screen.";
    return c;
}

// Opens a new connection for each question, and can block for it; choose_now() therefore keeps the
// result.
bool answers(const std::string& bus) {
    GError* error = nullptr;
    GDBusConnection* c = connect(bus, &error);
    if (c == nullptr) {
        if (error != nullptr) g_error_free(error);
        return false;
    }
    // Asking for the interface's version starts the portal when the bus activates it, and fails when the portal
    // has no ScreenCast.
    const bool ok = property_u(c, "version", ASK_MS).has_value();
    g_object_unref(c);
    return ok;
}

Choice choose_now() {
    const Desktop d = Desktop::now();
    // Off Wayland the bus isn't asked at all; choose() returns before it looks at the false given
    // here.
    if (!d.wayland()) return choose(d, false);
    // The interface asks often (its permissions card twice a second): the bus's answer is kept for a moment.
    static std::mutex mutex;
    static std::string asked_bus;
    static std::optional<std::chrono::steady_clock::time_point> asked_at;
    static bool answered = false;
    const std::string bus = env("DBUS_SESSION_BUS_ADDRESS");
    const auto now = std::chrono::steady_clock::now();
    // Held while the portal is asked, so callers that come at the same moment wait for one answer
    // instead of each asking.
    std::lock_guard lock(mutex);
    // Asked again when the bus address changes or the answer is over two seconds old. The age
    // counts from before the question, so time spent waiting for the portal is part of it.
    if (!asked_at || asked_bus != bus || now - *asked_at > ANSWER_KEPT) {
        answered = answers();
        asked_bus = bus;
        asked_at = now;
    }
    return choose(d, answered);
}

// For ":1.42" and "kavro4242_0" this gives
// /org/freedesktop/portal/desktop/request/1_42/kavro4242_0. It must match the portal's own rule
// exactly, since the Response is listened for on this path before the portal has named it.
std::string request_path(const std::string& unique, const std::string& token) {
    std::string sender;
    for (const char ch : unique) {
        if (ch == ':') continue;
        sender += ch == '.' ? '_' : ch;
    }
    return fmt::format("/org/freedesktop/portal/desktop/request/{}/{}", sender, token);
}

// Holds what has to outlast the exchange. The connection is kept because the portal ties a session
// to the bus connection that made it.
struct Cast::Impl {
    GDBusConnection* connection = nullptr;
    std::string session;
    int fd = -1;
    std::vector<Stream> streams;
    std::string restore_token;

    ~Impl() {
        if (fd >= 0) ::close(fd);
        if (connection != nullptr) {
            if (!session.empty()) {
                // Ends the sharing on the desktop's side. It needs the connection, so it comes
                // before the release below, and it may block for up to 30 seconds. The session is
                // empty when CreateSession didn't succeed.
                g_dbus_connection_call_sync(connection, PORTAL, session.c_str(), SESSION, "Close", nullptr, nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, CALL_MS, nullptr, nullptr);
            }
            g_object_unref(connection);
        }
    }
};

// The special members are defined here, where Impl is complete. A moved-from Cast has no Impl, so
// the accessors below must not be called on it.
Cast::Cast(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Cast::Cast(Cast&&) noexcept = default;
Cast& Cast::operator=(Cast&&) noexcept = default;
Cast::~Cast() = default;
int Cast::pipewire_fd() const { return impl_->fd; }
// Passes ownership to the caller, for instance on to Feed::open, which closes it. Afterwards
// pipewire_fd() gives -1 and the destructor leaves the descriptor alone.
int Cast::take_pipewire_fd() { return std::exchange(impl_->fd, -1); }
const std::vector<Stream>& Cast::streams() const { return impl_->streams; }
const std::string& Cast::restore_token() const { return impl_->restore_token; }

namespace {

// What the portal offers: its version, the pointer modes and the kinds of source it can share.
struct PortalOffers {
    guint32 version;
    guint32 pointer_modes;
    guint32 source_types;
};

// Must run first, as the later steps name the session it stores.
tl::expected<void, CaptureError> create_portal_session(Exchange& x, Cast::Impl& impl) {
    // CreateSession: the session's handle comes in the answer.
    const std::string token = next_token();
    GVariantBuilder b = options_with(token);
    // A second token, for the session's own object; the first names only this request.
    g_variant_builder_add(&b, "{sv}", "session_handle_token", g_variant_new_string(next_token().c_str()));
    auto created = x.request("CreateSession", g_variant_new("(a{sv})", &b), token);
    if (!created) return tl::unexpected(created.error());
    const auto session = detail::text_of(created->get(), "session_handle");
    // Checked because the later calls pack it as an object path, which GVariant requires to be
    // well formed.
    if (!session || !g_variant_is_object_path(session->c_str())) {
        return tl::unexpected(failed("the portal gave no session"));
    }
    impl.session = *session;
    // Stored as soon as the session exists, so that ~Impl closes it if a later step fails. The
    // extra reference lets the connection outlive the Exchange.
    impl.connection = G_DBUS_CONNECTION(g_object_ref(x.connection));
    return {};
}

tl::expected<void, CaptureError> select_portal_sources(Exchange& x, const Ask& ask, const PortalOffers& offers,
                                                       const Cast::Impl& impl) {
    // SelectSources: one screen or one window, the pointer as asked where the portal can.
    const guint32 type = ask.window ? WINDOW : MONITOR;
    // With 1 offered and a window asked for, 1 & 2 is 0 and the request ends here, before any
    // dialog.
    if ((offers.source_types & type) == 0) {
        return tl::unexpected(CaptureError::failed(ask.window ? "The desktop can't share a single window"
                                                              : "The desktop can't share a whole screen"));
    }
    const std::string token = next_token();
    GVariantBuilder b = options_with(token);
    g_variant_builder_add(&b, "{sv}", "types", g_variant_new_uint32(type));
    g_variant_builder_add(&b, "{sv}", "multiple", g_variant_new_boolean(FALSE));
    const guint32 pointer = ask.embed_pointer ? POINTER_EMBEDDED : POINTER_HIDDEN;
    // A mode that isn't offered is left out rather than sent, and the portal falls back to its own
    // default.
    if ((offers.pointer_modes & pointer) != 0)
        g_variant_builder_add(&b, "{sv}", "cursor_mode", g_variant_new_uint32(pointer));
    // Persistence and restore tokens came with version 4 of the interface, so older portals aren't
    // sent these keys.
    if (offers.version >= 4) {
        g_variant_builder_add(&b, "{sv}", "persist_mode", g_variant_new_uint32(PERSIST_WHILE_RUNNING));
        if (!ask.restore_token.empty()) {
            g_variant_builder_add(&b, "{sv}", "restore_token", g_variant_new_string(ask.restore_token.c_str()));
        }
    }
    auto selected = x.request("SelectSources", g_variant_new("(oa{sv})", impl.session.c_str(), &b), token);
    if (!selected) return tl::unexpected(selected.error());
    return {};
}

// The step that waits for the user; its answer gives the node ids and perhaps a restore token.
tl::expected<void, CaptureError> start_portal_cast(Exchange& x, Cast::Impl& impl) {
    // Start: the user chooses; the answer names the streams.
    const std::string token = next_token();
    GVariantBuilder b = options_with(token);
    // The empty string is the parent window: the dialog isn't attached to one.
    auto started = x.request("Start", g_variant_new("(osa{sv})", impl.session.c_str(), "", &b), token);
    if (!started) return tl::unexpected(started.error());
    auto read = detail::read_started(started->get());
    if (!read || read->streams.empty()) return tl::unexpected(failed("the portal gave no stream"));
    impl.streams = std::move(read->streams);
    impl.restore_token = std::move(read->restore_token);
    return {};
}

// Unlike the steps before, this one is answered by the method's reply itself, so it doesn't go
// through Exchange::request.
tl::expected<void, CaptureError> open_portal_remote(Exchange& x, Cast::Impl& impl) {
    // OpenPipeWireRemote: the connection to PipeWire that may see the chosen stream.
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
    GUnixFDList* fds = nullptr;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        x.connection, PORTAL, OBJECT, SCREENCAST, "OpenPipeWireRemote",
        g_variant_new("(oa{sv})", impl.session.c_str(), &none), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, CALL_MS,
        nullptr, &fds, nullptr, &error);
    if (reply == nullptr) {
        std::unique_ptr<GError, ErrorFree> owned(error);
        return tl::unexpected(failed(message_of(error)));
    }
    gint32 index = -1;
    // The reply holds only an index; the descriptor itself travels in the list beside the message.
    g_variant_get(reply, "(h)", &index);
    g_variant_unref(reply);
    if (fds != nullptr) {
        // This duplicates the descriptor, so releasing the list closes only the list's copy and
        // impl.fd stays open as its own.
        impl.fd = g_unix_fd_list_get(fds, index, nullptr);
        g_object_unref(fds);
    }
    // Covers a reply without a list as well as a descriptor that couldn't be duplicated.
    if (impl.fd < 0) return tl::unexpected(failed("the portal gave no PipeWire connection"));
    return {};
}

}  // namespace

// Blocks the calling thread through the user's choice; `cancelled` is polled on this same thread,
// about every 100 ms or sooner, while a Response is awaited.
tl::expected<Cast, CaptureError> ask(const Ask& ask, const std::function<bool()>& cancelled) {
    Exchange x;
    x.cancelled = cancelled;
    GError* error = nullptr;
    x.connection = connect(ask.bus, &error);
    if (x.connection == nullptr) {
        std::unique_ptr<GError, ErrorFree> owned(error);
        return tl::unexpected(failed(fmt::format("no session bus: {}", message_of(error))));
    }
    const auto owner = owner_of(x.connection);
    if (!owner) return tl::unexpected(failed("no portal answers on the session bus"));
    x.owner = *owner;
    x.unique = g_dbus_connection_get_unique_name(x.connection);
    // Properties that can't be read fall back to the least: version 0 means no restore token,
    // pointer modes 0 means none is sent, and a whole screen is taken as the one source on offer.
    const PortalOffers offers{property_u(x.connection, "version").value_or(0),
                              property_u(x.connection, "AvailableCursorModes").value_or(0),
                              property_u(x.connection, "AvailableSourceTypes").value_or(MONITOR)};

    // Made after x and so destroyed before it on an early return: the session is closed first, and
    // x then drains and drops its context.
    auto impl = std::make_unique<Cast::Impl>();
    // The four steps depend on each other in this order: a session, its sources, the user's
    // consent with the streams, and the connection those streams are read through.
    if (auto done = create_portal_session(x, *impl); !done) return tl::unexpected(done.error());
    if (auto done = select_portal_sources(x, ask, offers, *impl); !done) return tl::unexpected(done.error());
    if (auto done = start_portal_cast(x, *impl); !done) return tl::unexpected(done.error());
    if (auto done = open_portal_remote(x, *impl); !done) return tl::unexpected(done.error());
    return Cast(std::move(impl));
}

}  // namespace kavro_capture::portal
