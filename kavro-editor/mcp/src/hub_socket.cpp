// The hub's socket: listening in the data folder while AI connections are on, and letting in only the owner's own
// processes, each connection served on a thread of its own, and telling a bounded few beyond the last place why not.
#include "kavro_editor/mcp/hub.h"

#include <fmt/format.h>

#include <system_error>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/protocol.h"
#include "kavro_os/folders.h"

namespace kavro_editor::mcp {

using kavro_os::unix_socket::Stream;

// ---- Hub -------------------------------------------------------------------------------------------------------

std::vector<kavro_os::unix_socket::Place> socket_places(const std::filesystem::path& data_folder) {
    return kavro_os::unix_socket::places(data_folder, "mcp.sock");
}

Hub::Hub() : shared_(std::make_shared<Shared>()), stop_(std::make_shared<std::atomic<bool>>(false)) {}

Hub::~Hub() {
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

void accept_loop(kavro_os::unix_socket::Listener listener, std::shared_ptr<std::atomic<bool>> stop,
                 std::shared_ptr<Shared> shared) {
    while (!stop->load()) {
        if (!listener.wait_pending(120)) {
            continue;
        }
        auto accepted = listener.accept();
        if (!accepted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            continue;
        }
        if (!accepted->has_value()) {
            continue;
        }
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
        // Beyond the last place: told why on a thread of its own while few are being told, else closed untold, so
        // that a flood of newcomers costs a bounded number of threads and descriptors.
        if (!shared->start_turning_away()) continue;
        try {
            std::thread([stream = std::move(conn.stream), shared]() mutable {
                protocol::turn_away(std::move(stream), *shared);
                shared->end_turning_away();
            }).detach();
        } catch (const std::system_error&) {
            shared->end_turning_away();
        }
    }
}

}  // namespace
void Hub::sync(const std::function<void()>& waker, const std::filesystem::path& data_folder, bool on,
               const std::vector<std::string>& allowed, const std::vector<std::string>& refused) {
    shared_->set_waker(waker);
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
            auto bound = kavro_os::unix_socket::listen(place.path);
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
