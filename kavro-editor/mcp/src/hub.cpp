#include "kavro_editor/mcp/hub.h"

#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/protocol.h"
#include "kavro_os/folders.h"

namespace kavro_editor::mcp {

namespace bj = boost::json;
using kavro_core::work::Channel;
using kavro_os::unix_socket::Stream;

namespace {

std::string base64(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                                  static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                                  static_cast<unsigned char>(bytes[i + 2]));
        out += ALPHABET[n >> 18 & 63];
        out += ALPHABET[n >> 12 & 63];
        out += ALPHABET[n >> 6 & 63];
        out += ALPHABET[n & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16);
        if (rest == 2) {
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
        out += ALPHABET[n >> 18 & 63];
        out += ALPHABET[n >> 12 & 63];
        out += rest == 2 ? ALPHABET[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

bj::object image_item(std::string_view bytes, std::string_view mime) {
    return bj::object{{"type", "image"}, {"data", base64(bytes)}, {"mimeType", mime}};
}

bj::object text_item(std::string_view text) { return bj::object{{"type", "text"}, {"text", text}}; }

}  // namespace

// ---- Reply -----------------------------------------------------------------------------------------------------

Reply Reply::text(std::string_view text) { return Reply{bj::array{text_item(text)}, false}; }

Reply Reply::json(const bj::value& value) { return text(kavro_core::json::to_pretty(value)); }

Reply Reply::image_png(std::string_view png, std::string_view caption) {
    return Reply{bj::array{image_item(png, "image/png"), text_item(caption)}, false};
}

Reply Reply::image_jpeg(std::string_view jpeg, std::string_view caption) {
    return Reply{bj::array{text_item(caption), image_item(jpeg, "image/jpeg")}, false};
}

Reply Reply::failed() && {
    error = true;
    return std::move(*this);
}

// ---- Responder -------------------------------------------------------------------------------------------------

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        release();
        channel_ = std::move(other.channel_);
    }
    return *this;
}

bool Responder::send(Reply reply) {
    if (!channel_) {
        return false;
    }
    const bool sent = channel_->send(std::move(reply));
    release();
    return sent;
}

void Responder::release() {
    // Closing wakes a caller still waiting: with the reply queued it takes it, without one it stops waiting.
    if (channel_) {
        channel_->close();
    }
    channel_.reset();
}

// ---- Shared ----------------------------------------------------------------------------------------------------

Shared::Shared() : owner_uid(::geteuid()) {}

Reply Shared::call(std::string_view app, std::string_view tool, bj::value args, std::chrono::milliseconds limit,
                   const std::function<bool()>& gone) {
    auto channel = std::make_shared<Channel<Reply>>(1);
    std::uint64_t number = 0;
    {
        const std::lock_guard lock(calls_mutex_);
        if (shut_ || calls_.size() >= MAX_QUEUED_CALLS) {
            return Reply::text(shut_ ? NO_ANSWER : TOO_MANY_CALLS).failed();
        }
        number = next_call_++;
        calls_.push_back(Call{std::string(tool), std::string(app), std::move(args), Responder(channel), number});
    }
    repaint();
    // Waits in slices, so that a caller that has gone can take its call back before the UI thread runs it.
    constexpr auto SLICE = std::chrono::milliseconds(100);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) {
            break;
        }
        const auto wait = gone ? std::min<std::chrono::steady_clock::duration>(left, SLICE) : left;
        if (auto reply = channel->receive_for(wait)) {
            return std::move(*reply);
        }
        if (channel->closed()) {
            break;
        }
        if (gone && gone()) {
            const std::lock_guard lock(calls_mutex_);
            const auto it =
                std::find_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.number == number; });
            if (it != calls_.end()) {
                calls_.erase(it);
                break;
            }
            // The UI thread has it already: its answer comes, and is dropped by the caller.
        }
    }
    channel->stop();
    return Reply::text(NO_ANSWER).failed();
}

Answer Shared::answer_for(const std::string& app, std::chrono::milliseconds wait) {
    std::unique_lock lock(permissions_mutex_);
    if (!permissions_.contains(app)) {
        permissions_.emplace(app, Answer::Asking);
        lock.unlock();
        repaint();
        lock.lock();
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const auto state = [&] {
        const auto it = permissions_.find(app);
        return it == permissions_.end() ? Answer::Asking : it->second;
    };
    answered_.wait_until(lock, deadline, [&] { return shut_ || state() != Answer::Asking; });
    return state();
}

void Shared::repaint() const {
    const std::lock_guard lock(waker_mutex_);
    if (waker_) {
        waker_();
    }
}

void Shared::close_all() {
    const std::lock_guard lock(connections_mutex_);
    for (const auto& [id, c] : connections_) {
        if (c.handle) {
            c.handle->shutdown_both();
        }
    }
}

std::vector<std::string> Shared::connected() const {
    std::vector<std::string> names;
    {
        const std::lock_guard lock(connections_mutex_);
        for (const auto& [id, c] : connections_) {
            if (!c.name.empty()) {
                names.push_back(c.name);
            }
        }
    }
    std::stable_sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::size_t Shared::connection_count() const {
    const std::lock_guard lock(connections_mutex_);
    return connections_.size();
}

std::optional<std::uint64_t> Shared::open_connection(std::optional<Stream> handle) {
    const std::lock_guard lock(connections_mutex_);
    if (connections_.size() >= MAX_CONNECTIONS) {
        return std::nullopt;
    }
    const std::uint64_t id = next_connection_.fetch_add(1);
    connections_.emplace(id, Connection{{}, std::move(handle)});
    return id;
}

void Shared::name_connection(std::uint64_t id, const std::string& name) {
    const std::lock_guard lock(connections_mutex_);
    if (const auto it = connections_.find(id); it != connections_.end()) {
        it->second.name = name;
    }
}

void Shared::put_connection(std::uint64_t id, const std::string& name) {
    {
        const std::lock_guard lock(connections_mutex_);
        connections_.try_emplace(id, Connection{name, std::nullopt});
    }
    repaint();
}

void Shared::close_connection(std::uint64_t id) {
    {
        const std::lock_guard lock(connections_mutex_);
        connections_.erase(id);
    }
    repaint();
}

std::vector<Call> Shared::take_calls() {
    const std::lock_guard lock(calls_mutex_);
    std::vector<Call> out;
    out.reserve(calls_.size());
    for (auto& c : calls_) {
        out.push_back(std::move(c));
    }
    calls_.clear();
    return out;
}

std::size_t Shared::queued() const {
    const std::lock_guard lock(calls_mutex_);
    return calls_.size();
}

void Shared::answer(const std::string& app, bool allowed) {
    {
        const std::lock_guard lock(permissions_mutex_);
        permissions_[app] = allowed ? Answer::Allowed : Answer::Refused;
    }
    answered_.notify_all();
}

std::optional<std::string> Shared::asking() const {
    const std::lock_guard lock(permissions_mutex_);
    for (const auto& [name, state] : permissions_) {
        if (state == Answer::Asking) {
            return name;
        }
    }
    return std::nullopt;
}

void Shared::sync_permissions(const std::vector<std::string>& allowed, const std::vector<std::string>& refused) {
    const std::lock_guard lock(permissions_mutex_);
    for (const auto& name : allowed) {
        permissions_[name] = Answer::Allowed;
    }
    for (const auto& name : refused) {
        permissions_[name] = Answer::Refused;
    }
    const auto listed = [&](const std::string& name) {
        return std::find(allowed.begin(), allowed.end(), name) != allowed.end() ||
               std::find(refused.begin(), refused.end(), name) != refused.end();
    };
    std::erase_if(permissions_,
                  [&](const auto& entry) { return entry.second != Answer::Asking && !listed(entry.first); });
}

void Shared::set_waker(std::function<void()> waker) {
    const std::lock_guard lock(waker_mutex_);
    waker_ = std::move(waker);
}

void Shared::shut() {
    std::vector<Call> dropped;
    {
        const std::lock_guard lock(calls_mutex_);
        shut_ = true;
        for (auto& c : calls_) {
            dropped.push_back(std::move(c));
        }
        calls_.clear();
    }
    dropped.clear();  // each unanswered responder releases its caller
    {
        // Taken so that a thread between its check and its wait cannot miss the wake-up.
        const std::lock_guard lock(permissions_mutex_);
    }
    answered_.notify_all();
    close_all();
}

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
        // Only the owner's own processes may drive the editor: the kernel's word on the peer, not the peer's.
        if (conn.peer.uid != shared->owner_uid) {
            (void)conn.stream.write_line(
                kavro_core::json::to_text(protocol::err(nullptr, -32000, protocol::OTHER_USER)));
            continue;
        }
        try {
            std::thread(protocol::serve, std::move(conn.stream), shared).detach();
        } catch (const std::system_error&) {
            // No thread for it: the connection closes and the server goes on.
        }
    }
}

}  // namespace

void Shared::set_last_call(LastCall call) {
    const std::lock_guard lock(last_call_mutex_);
    last_call_ = std::move(call);
}

std::optional<Shared::LastCall> Shared::last_call() const {
    const std::lock_guard lock(last_call_mutex_);
    return last_call_;
}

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
