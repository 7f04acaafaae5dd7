// The hub's socket: listening in the data folder while AI connections are on, and letting in only the owner's own
// processes, each connection served by threads of its own, and telling every one beyond the last place why not.
#include "kavro_editor/mcp/hub.h"

#include <fmt/format.h>

#include <system_error>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/protocol.h"
#include "kavro_os/folders.h"
#include "turn_away.h"

namespace kavro_editor::mcp {

using kavro_os::unix_socket::Stream;

// ---- Hub -------------------------------------------------------------------------------------------------------

std::vector<kavro_os::unix_socket::Place> socket_places(const std::filesystem::path& data_folder) {
    return kavro_os::unix_socket::places(data_folder, "mcp.sock");
}

Hub::Hub() : shared_(std::make_shared<Shared>()), stop_(std::make_shared<std::atomic<bool>>(false)) {}

Hub::~Hub() {
    // Connection threads hold the shared side past the hub; the waker belongs to whoever owns the hub, and goes
    // with it (a repaint running now finishes before this returns).
    shared_->set_waker({});
    stop();
    shared_->shut();
}

void Hub::stop() {
    if (!socket_) {
        return;
    }
    stop_->store(true);
    if (accept_.joinable()) {
        accept_.join();
    }
    shared_->close_all();
    kavro_os::unix_socket::remove_socket_file(*socket_);
    socket_.reset();
    if (log) {
        log("mcp: AI connections off");
    }
}

namespace {

// How many connections wait at the socket to be taken; the kernel may allow fewer.
constexpr int LISTEN_BACKLOG = 1024;

// Whether the next connection waiting at the socket can be taken now: into a place, or to be told why not.
bool can_take(const Shared& shared, const TurnAway& away) {
    return away.has_room(std::chrono::steady_clock::now()) || shared.connection_count() < shared.max_connections;
}

// Takes the connections waiting at the socket: the owner's own are served each by threads of its own while there
// is a place, the rest are told why (`TurnAway`). A few at a time, so that the newcomers being told are read too.
void accept_pending(const kavro_os::unix_socket::Listener& listener, const std::shared_ptr<Shared>& shared,
                    TurnAway& away) {
    constexpr int MOST_AT_ONCE = 64;
    for (int taken = 0; taken < MOST_AT_ONCE; ++taken) {
        // At the cap with every newcomer being told still waiting for its request, the next waits in the backlog.
        if (!can_take(*shared, away)) return;
        auto accepted = listener.accept();
        if (!accepted) {
            // Out of descriptors, say: the waiting ones stay in the backlog a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            return;
        }
        if (!accepted->has_value()) return;
        auto conn = std::move(**accepted);
        // Only the owner's own processes may drive the editor: the kernel's word on the peer, not the peer's. The
        // line goes into the fresh connection's empty buffer at once; this thread never waits for a reader.
        if (conn.peer.uid != shared->owner_uid) {
            (void)conn.stream.write_line(
                kavro_core::json::to_text(protocol::err(nullptr, -32000, protocol::OTHER_USER)),
                std::chrono::steady_clock::now());
            continue;
        }
        auto handle = conn.stream.duplicate();
        if (const auto number =
                shared->open_connection(handle ? std::optional<Stream>(std::move(*handle)) : std::optional<Stream>())) {
            try {
                std::thread(protocol::serve, std::move(conn.stream), shared, *number).detach();
            } catch (const std::system_error&) {
                shared->close_connection(*number);  // no thread for it: the connection closes, the server goes on
            }
            continue;
        }
        away.take(std::move(conn.stream), std::chrono::steady_clock::now());
    }
}

void accept_loop(kavro_os::unix_socket::Listener listener, std::shared_ptr<std::atomic<bool>> stop,
                 std::shared_ptr<Shared> shared) {
    TurnAway away(*shared);
    std::vector<kavro_os::unix_socket::Readable> watched;
    while (!stop->load()) {
        // The socket is watched only while a connection waiting there can be taken; a place that frees is seen
        // within the wait's bound.
        const bool taking = can_take(*shared, away);
        watched.assign(1, {taking ? listener.fd() : -1, false});
        away.descriptors(watched);
        const auto wait = away.wait(std::chrono::steady_clock::now(), std::chrono::milliseconds(120));
        kavro_os::unix_socket::wait_readable(watched, static_cast<int>(wait.count()));
        // The newcomers first, as the wait found them; then the ones that came since.
        away.step(std::span(watched).subspan(1), std::chrono::steady_clock::now());
        if (watched[0].ready || (!taking && can_take(*shared, away))) accept_pending(listener, shared, away);
    }
}

}  // namespace
void Hub::sync(const std::function<void()>& waker, const std::filesystem::path& data_folder, bool on,
               const std::vector<std::string>& allowed, const std::vector<std::string>& refused) {
    shared_->set_waker(waker);
    shared_->set_log(log);
    shared_->sync_permissions(allowed, refused);
    const bool was_on = shared_->on.exchange(on);
    if (on && !socket_) {
        kavro_os::folders::create_all(data_folder);
        // The first place that takes the socket; the bridge looks in the same places in the same order.
        std::optional<kavro_os::unix_socket::Listener> listener;
        for (const auto& place : socket_places(data_folder)) {
            // A private folder is made here, only when the server binds in it.
            if (auto ready = kavro_os::unix_socket::prepare(place); !ready) {
                if (log) log(fmt::format("mcp: couldn't listen at {}: {}", place.path.string(), ready.error().message));
                continue;
            }
            // A burst of newcomers waits in the backlog while the accept thread takes them, rather than being
            // refused by the kernel untold.
            kavro_os::unix_socket::ListenOptions options;
            options.backlog = LISTEN_BACKLOG;
            auto bound = kavro_os::unix_socket::listen(place.path, options);
            if (bound) {
                listener = std::move(*bound);
                break;
            }
            if (log) log(fmt::format("mcp: couldn't listen at {}: {}", place.path.string(), bound.error().message));
        }
        if (!listener) return;
        const std::filesystem::path path = listener->path();
        stop_ = std::make_shared<std::atomic<bool>>(false);
        try {
            accept_ = std::thread(accept_loop, std::move(*listener), stop_, shared_);
        } catch (const std::system_error& e) {
            kavro_os::unix_socket::remove_socket_file(path);
            if (log) {
                log(fmt::format("mcp: couldn't listen at {}: {}", path.string(), e.what()));
            }
            return;
        }
        socket_ = path;
        if (log) {
            log("mcp: AI connections on");
        }
    } else if (!on && socket_) {
        stop();
    } else if (!on && was_on) {
        shared_->close_all();
    }
}

}  // namespace kavro_editor::mcp
