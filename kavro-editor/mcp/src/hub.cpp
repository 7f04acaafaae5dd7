// The hub's shared side: the calls queued for the UI thread, the connections, and the permissions of the AI apps.
#include "kavro_editor/mcp/hub.h"

#include <unistd.h>

#include <algorithm>

namespace kavro_editor::mcp {

namespace bj = boost::json;
using kavro_core::work::Channel;
using kavro_os::unix_socket::Stream;

// ---- Shared ----------------------------------------------------------------------------------------------------

Shared::Shared() : owner_uid(::geteuid()) {}

Shared::Ticket Shared::queue(std::string_view app, std::string_view tool, bj::value args,
                             std::shared_ptr<const std::atomic<bool>> cancel) {
    Ticket ticket;
    {
        const std::lock_guard lock(calls_mutex_);
        if (shut_ || hold_ || calls_.size() >= MAX_QUEUED_CALLS) {
            ticket.answered = Reply::text(shut_   ? std::string_view(NO_ANSWER)
                                          : hold_ ? std::string_view(*hold_)
                                                  : TOO_MANY_CALLS)
                                  .failed();
            return ticket;
        }
        ticket.channel = std::make_shared<Channel<Reply>>(1);
        ticket.number = next_call_++;
        calls_.push_back(Call{std::string(tool), std::string(app), std::move(args), Responder(ticket.channel),
                              ticket.number, std::move(cancel)});
    }
    repaint();
    return ticket;
}

bool Shared::take_back(std::uint64_t number) {
    const std::lock_guard lock(calls_mutex_);
    const auto it = std::find_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.number == number; });
    if (it == calls_.end()) return false;
    calls_.erase(it);
    return true;
}

Reply Shared::await(Ticket ticket, std::chrono::milliseconds limit, const std::function<bool()>& gone) {
    if (ticket.answered) return std::move(*ticket.answered);
    auto& channel = *ticket.channel;
    // Waits in slices, so that a caller that has gone can take its call back before the UI thread runs it, and a
    // hold reaches a call that waits.
    constexpr auto SLICE = std::chrono::milliseconds(100);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) {
            break;
        }
        if (auto reply = channel.receive_for(std::min<std::chrono::steady_clock::duration>(left, SLICE))) {
            return std::move(*reply);
        }
        if (channel.closed()) {
            break;
        }
        if (gone && gone()) {
            // Unrun if it still waits; else the UI thread's answer comes and is dropped.
            (void)take_back(ticket.number);
            break;
        }
        if (auto held = holding()) {
            (void)take_back(ticket.number);
            channel.stop();
            return Reply::text(*held).failed();
        }
    }
    channel.stop();
    return Reply::text(NO_ANSWER).failed();
}

Reply Shared::call(std::string_view app, std::string_view tool, bj::value args, std::chrono::milliseconds limit,
                   const std::function<bool()>& gone) {
    return await(queue(app, tool, std::move(args)), limit, gone);
}

void Shared::hold(std::string sentence) {
    const std::lock_guard lock(calls_mutex_);
    hold_ = std::move(sentence);
}

void Shared::release_hold() {
    const std::lock_guard lock(calls_mutex_);
    hold_.reset();
}

std::optional<std::string> Shared::holding() const {
    const std::lock_guard lock(calls_mutex_);
    return hold_;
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

std::vector<std::size_t> Shared::held_bytes() const {
    const std::lock_guard lock(connections_mutex_);
    std::vector<std::size_t> held;
    held.reserve(connections_.size());
    for (const auto& [id, c] : connections_) held.push_back(c.held);
    return held;
}

void Shared::note_held(std::uint64_t id, std::size_t bytes) {
    const std::lock_guard lock(connections_mutex_);
    if (const auto it = connections_.find(id); it != connections_.end()) it->second.held = bytes;
}

std::optional<std::uint64_t> Shared::open_connection(std::optional<Stream> handle) {
    const std::lock_guard lock(connections_mutex_);
    if (connections_.size() >= max_connections) {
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

void Shared::set_last_call(LastCall call) {
    const std::lock_guard lock(last_call_mutex_);
    last_call_ = std::move(call);
}

std::optional<Shared::LastCall> Shared::last_call() const {
    const std::lock_guard lock(last_call_mutex_);
    return last_call_;
}

}  // namespace kavro_editor::mcp
