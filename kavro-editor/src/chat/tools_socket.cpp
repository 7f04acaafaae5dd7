#include "kavro_editor/chat/tools_socket.h"

#include <fmt/format.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <list>
#include <thread>

#include "kavro_ai/jstext.h"
#include "kavro_ai/tools/mcp.h"
#include "kavro_core/json.h"
#include "kavro_core/utf8.h"
#include "kavro_os/fnv.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/unix_socket.h"

namespace kavro_editor::chat::tools_socket {

namespace us = kavro_os::unix_socket;
namespace fs = std::filesystem;

namespace {

// A line of MCP may carry a long tool argument; anything longer is dropped whole.
constexpr std::size_t MAX_LINE = 8u << 20;

struct Registration {
    std::string token;
    kavro_ai::tools::ToolBridge bridge;
    std::uint64_t turn = 0;  ///< counts the registrations, from 1
};

// A connection being served. Its stream stays open while it is listed: the thread serving it takes it off the list
// before the stream closes, so a shutdown through `fd` never reaches another socket that took the number.
struct Served {
    std::uint64_t id = 0;
    int fd = -1;
    pid_t pid = 0;
    std::uint64_t turn = 0;  ///< the registration whose token it showed; 0: none yet
};

// Compares two tokens in a time that does not tell how much of them matched.
bool same_token(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Whether the text is well-formed UTF-8: a byte that starts no sequence reads as a one-byte U+FFFD.
bool well_formed(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        const auto d = kavro_core::utf8::decode(s, at);
        if (d.c == 0xFFFD && d.next - at != 3) return false;
        at = d.next;
    }
    return true;
}

}  // namespace

struct ToolsServer::Shared {
    std::mutex mutex;  ///< guards `current`, `turns`, `served` and `accepted`
    std::optional<Registration> current;
    std::uint64_t turns = 0;
    std::list<Served> served;  ///< oldest first
    std::uint64_t accepted = 0;
    std::atomic<bool> stopping{false};
    us::Listener listener;
    Log log;
    Limits limits;

    // Lists a newcomer when there is room, making room at the cap; its id, none when every place is held.
    std::optional<std::uint64_t> enter(const us::Accepted& a);
    // Marks connection `id` as one that showed the token of registration `turn`; false when it is no longer listed
    // (it gave way to a newcomer).
    bool hold(std::uint64_t id, std::uint64_t turn);
    void leave(std::uint64_t id);
    void serve(us::Accepted& accepted, std::uint64_t id);
};

std::string new_token() { return kavro_os::random_hex(16); }

fs::path socket_path(const fs::path& data) {
    const auto runtime = kavro_os::folders::runtime_base(kavro_os::folders::env("XDG_RUNTIME_DIR"), {});
    if (runtime.empty()) return data / "chat-tools.sock";
    return runtime /
           fmt::format("kavro-ai-chat-tools-{:016x}.sock", kavro_os::fnv::fnv1a_64(data.lexically_normal().string()));
}

std::optional<std::uint64_t> ToolsServer::Shared::enter(const us::Accepted& a) {
    std::optional<pid_t> gave_way;
    std::optional<std::uint64_t> id;
    {
        const std::lock_guard lock(mutex);
        if (served.size() >= limits.max_connections) {
            // A flood of connections that never show the running turn's token must not shut out the turn's own: the
            // oldest of those give way, then the oldest of an ended turn; one showing the running turn's never does.
            const std::uint64_t running = current ? current->turn : 0;
            auto oldest = std::find_if(served.begin(), served.end(), [](const Served& c) { return c.turn == 0; });
            if (oldest == served.end()) {
                oldest = std::find_if(served.begin(), served.end(), [&](const Served& c) { return c.turn != running; });
            }
            if (oldest != served.end()) {
                // Under the lock, while its stream is still open: its thread's read returns at once and the thread
                // ends; the place is the newcomer's from now.
                ::shutdown(oldest->fd, SHUT_RDWR);
                gave_way = oldest->pid;
                served.erase(oldest);
            }
        }
        if (served.size() < limits.max_connections) {
            id = ++accepted;
            served.push_back(Served{*id, a.stream.fd(), a.peer.pid, 0});
        }
    }
    if (gave_way) {
        log(fmt::format("chat tools: closed an idle connection of process {} to make room for process {}", *gave_way,
                        a.peer.pid));
    }
    return id;
}

bool ToolsServer::Shared::hold(std::uint64_t id, std::uint64_t turn) {
    const std::lock_guard lock(mutex);
    const auto at = std::find_if(served.begin(), served.end(), [&](const Served& c) { return c.id == id; });
    if (at == served.end()) return false;
    at->turn = turn;
    return true;
}

void ToolsServer::Shared::leave(std::uint64_t id) {
    const std::lock_guard lock(mutex);
    served.remove_if([&](const Served& c) { return c.id == id; });
}

void ToolsServer::Shared::serve(us::Accepted& accepted, std::uint64_t id) {
    // Only a process of this user may reach the tools, whatever the socket file's permissions say.
    if (accepted.peer.uid != ::getuid()) {
        log(fmt::format("chat tools: refused a connection of user {}", accepted.peer.uid));
        return;
    }
    auto writer = accepted.stream.duplicate();
    if (!writer) return;
    us::LineReader reader(accepted.stream.fd(), MAX_LINE);
    std::string line;
    // The token line has one deadline from the accept: a connection that never sends it does not stay.
    reader.set_deadline(std::chrono::steady_clock::now() + limits.token_deadline);
    const auto first = reader.next(line);
    if (first == us::LineReader::Status::TimedOut) {
        log(fmt::format("chat tools: closed a connection of process {} that sent no token in time", accepted.peer.pid));
    }
    if (first != us::LineReader::Status::Line) return;
    reader.set_deadline(std::nullopt);
    std::optional<std::string> token;
    if (auto v = kavro_core::json::parse(line); v && v->is_object()) {
        if (const auto* t = v->get_object().if_contains("turn"); t != nullptr && t->is_string()) {
            token = std::string(t->get_string());
        }
    }
    std::optional<kavro_ai::tools::ToolBridge> bridge;
    std::uint64_t turn = 0;
    {
        const std::lock_guard lock(mutex);
        if (token && !token->empty() && current && same_token(*token, current->token)) {
            bridge = current->bridge.clone();
            turn = current->turn;
        }
    }
    // Made room for a newcomer while its token was on the way.
    if (bridge && !hold(id, turn)) return;
    if (!bridge) {
        log(fmt::format("chat tools: refused a connection of process {} without the running turn's token",
                        accepted.peer.pid));
        return;
    }
    for (;;) {
        const auto status = reader.next(line);
        if (status == us::LineReader::Status::TooLong) continue;
        if (status != us::LineReader::Status::Line) break;
        const auto answer = kavro_ai::tools::mcp_handle(line, *bridge);
        if (answer && !writer->write_line(kavro_ai::jstext::stringify(*answer))) break;
    }
}

tl::expected<std::shared_ptr<ToolsServer>, ChatError> ToolsServer::start(const fs::path& path, Log log, Limits limits) {
    kavro_os::folders::create_all(path.parent_path());
    auto listener = us::listen(path, us::ListenOptions{0600, 16});
    if (!listener) return tl::make_unexpected(chat_error("tools-closed", listener.error().message));
    auto shared = std::make_shared<Shared>();
    shared->listener = std::move(*listener);
    shared->log = log ? std::move(log) : Log([](std::string_view) {});
    shared->limits = limits;
    // The accept thread is joined when the server goes, so that its socket file is gone by then: whoever removes
    // the folder it lies in next does not meet it half removed.
    std::thread accepting([shared] {
        while (!shared->stopping.load()) {
            if (!shared->listener.wait_pending(200)) continue;
            auto accepted = shared->listener.accept();
            if (!accepted || !*accepted) continue;
            if (shared->stopping.load()) break;
            const auto id = shared->enter(**accepted);
            if (!id) {
                shared->log(fmt::format("chat tools: refused a connection of process {}: {} are served already",
                                        (*accepted)->peer.pid, shared->limits.max_connections));
                continue;  // the accepted stream closes here
            }
            std::thread([shared, a = std::move(**accepted), id = *id]() mutable {
                shared->serve(a, id);
                // Off the list before the stream closes with `a`.
                shared->leave(id);
            }).detach();
        }
        us::remove_socket_file(shared->listener.path());
        shared->listener = us::Listener();
    });
    return std::shared_ptr<ToolsServer>(new ToolsServer(path, std::move(shared), std::move(accepting)));
}

ToolsServer::~ToolsServer() { stop(); }

void ToolsServer::stop() {
    const std::lock_guard lock(stop_lock_);
    if (accepting_.joinable()) {
        shared_->stopping.store(true);
        // Wakes the accept thread's wait at once (a listening socket shut down reads as ready), instead of at the
        // end of its poll.
        ::shutdown(shared_->listener.fd(), SHUT_RDWR);
        accepting_.join();
    }
    close_turn();
}

OwnedServer& OwnedServer::operator=(OwnedServer&& other) noexcept {
    if (this != &other) {
        reset();
        server_ = std::move(other.server_);
    }
    return *this;
}

void OwnedServer::reset() {
    if (server_) server_->stop();
    server_.reset();
}

void ToolsServer::open_turn(std::string token, kavro_ai::tools::ToolBridge bridge) {
    const std::lock_guard lock(shared_->mutex);
    shared_->current = Registration{std::move(token), std::move(bridge), ++shared_->turns};
}

void ToolsServer::close_turn() {
    std::optional<Registration> taken;
    {
        const std::lock_guard lock(shared_->mutex);
        taken.swap(shared_->current);
    }
    if (taken) taken->bridge.stop();
}

int relay(const fs::path& socket, std::string_view token, std::string_view command, std::string_view app) {
    auto stream = us::connect(socket);
    if (!stream) {
        std::fputs(fmt::format("{} --chat-tools: {} isn't running.\n", command, app).c_str(), stderr);
        return 1;
    }
    boost::json::object hello;
    hello["turn"] = token;
    if (!stream->write_line(kavro_ai::jstext::stringify(hello))) return 1;
    auto reading = stream->duplicate();
    if (!reading) return 1;
    std::thread reader([r = std::move(*reading)]() mutable {
        us::LineReader lines(r.fd(), MAX_LINE);
        std::string line;
        while (lines.next(line) == us::LineReader::Status::Line) {
            if (!well_formed(line)) break;
            line += '\n';
            if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) break;
        }
        r.close();
    });
    us::LineReader input(STDIN_FILENO, MAX_LINE);
    std::string line;
    for (;;) {
        const auto status = input.next(line);
        if (status == us::LineReader::Status::TooLong) continue;
        if (status != us::LineReader::Status::Line || !well_formed(line)) break;
        if (!stream->write_line(line)) break;
    }
    stream->shutdown_write();
    reader.join();
    stream->close();
    return 0;
}

}  // namespace kavro_editor::chat::tools_socket
