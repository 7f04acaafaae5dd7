// The hub's shared side: the calls' queue for the UI thread, the holds on it, and the watchers of its changes. The
// permission waits are in permissions.cpp, the sharing of the heavy places in places.cpp, the connection table in
// connections.cpp.
#include "kavro_editor/mcp/hub.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "kavro_core/buffers.h"
#include "kavro_editor/mcp/tools.h"
#include "kavro_os/memory.h"
#include "places.h"

namespace kavro_editor::mcp {

using places::HeavyAnswerer;
using places::party_of;

namespace bj = boost::json;
using kavro_core::work::Channel;

// ---- Shared ----------------------------------------------------------------------------------------------------

// The connection table is shown by the UI thread: a change of it asks for a frame.
Shared::Shared() : ConnectionTable([this] { repaint(); }), owner_uid(::geteuid()), gate_(std::make_shared<Gate>()) {
    gate_->give_back = [] {
        kavro_os::memory::give_back_freed_memory([] { kavro_core::buffers::pictures().drop_free(); });
    };
}

Shared::~Shared() = default;

std::optional<Reply> Shared::enqueue(Call call, std::uint64_t& number) {
    {
        const std::lock_guard lock(calls_mutex_);
        const auto party_queued = static_cast<std::size_t>(
            std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return party_of(c) == party_of(call); }));
        if (shut_ || hold_ || party_queued >= MAX_QUEUED_CALLS) {
            // Its caller is told by the reply given back, never through its answerer: it may hold its own lock.
            (void)call.reply.take_answerer();
            return Reply::text(shut_   ? std::string_view(NO_ANSWER)
                               : hold_ ? std::string_view(*hold_)
                                       : TOO_MANY_CALLS)
                .failed();
        }
        number = next_call_++;
        call.number = number;
        if (tools::heavy(call.tool)) {
            const std::lock_guard gate(gate_->lock);
            ++gate_->waiting;
        }
        calls_.push_back(std::move(call));
    }
    repaint();
    return std::nullopt;
}

Shared::Ticket Shared::queue(std::string_view app, std::string_view tool, bj::value args,
                             std::shared_ptr<const std::atomic<bool>> cancel) {
    Ticket ticket;
    auto channel = std::make_shared<Channel<Reply>>(1);
    Call call{std::string(tool), std::string(app), std::move(args), Responder(channel), 0, std::move(cancel)};
    if (auto refused = enqueue(std::move(call), ticket.number)) {
        ticket.answered = std::move(*refused);
        return ticket;
    }
    ticket.channel = std::move(channel);
    return ticket;
}

Shared::Handed Shared::hand(Handing h) {
    Call call{std::move(h.tool),   std::move(h.app), std::move(h.args),    Responder(std::move(h.answer)), 0,
              std::move(h.cancel), h.connection,     std::move(h.share_as)};
    Handed handed;
    if (auto no = enqueue(std::move(call), handed.number)) {
        handed.refused = std::move(*no);
    }
    return handed;
}

bool Shared::in_queue(std::uint64_t number) const {
    const std::lock_guard lock(calls_mutex_);
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) { return c.number == number; });
}

bool Shared::take_back(std::uint64_t number) {
    std::optional<Call> taken;
    {
        const std::lock_guard lock(calls_mutex_);
        const auto it = std::find_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.number == number; });
        if (it == calls_.end()) return false;
        if (tools::heavy(it->tool)) {
            const std::lock_guard gate(gate_->lock);
            --gate_->waiting;
        }
        taken = std::move(*it);
        calls_.erase(it);
    }
    // Its caller took it back: it hears nothing of it.
    (void)taken->reply.take_answerer();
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
    std::deque<Call> queued;
    {
        const std::lock_guard lock(calls_mutex_);
        hold_ = sentence;
        queued.swap(calls_);
        const std::lock_guard gate(gate_->lock);
        gate_->waiting = 0;
    }
    // Each queued call is answered unrun; the connections answer the ones the UI thread works on (`watch`).
    for (auto& c : queued) (void)c.reply.send(Reply::text(sentence).failed());
    changed();
}

void Shared::release_hold() {
    {
        const std::lock_guard lock(calls_mutex_);
        hold_.reset();
    }
    changed();
}

void Shared::watch(std::weak_ptr<const std::function<void()>> changed) {
    const std::lock_guard lock(watchers_mutex_);
    std::erase_if(watchers_, [](const auto& w) { return w.expired(); });
    watchers_.push_back(std::move(changed));
}

void Shared::changed() const {
    std::vector<std::shared_ptr<const std::function<void()>>> live;
    {
        const std::lock_guard lock(watchers_mutex_);
        for (const auto& w : watchers_) {
            if (auto f = w.lock()) live.push_back(std::move(f));
        }
    }
    for (const auto& f : live) (*f)();
}

std::optional<std::string> Shared::holding() const {
    const std::lock_guard lock(calls_mutex_);
    return hold_;
}

void Shared::set_log(std::function<void(std::string_view)> log) {
    const std::lock_guard lock(log_mutex_);
    log_ = std::move(log);
}

void Shared::log(std::string_view line) const {
    const std::lock_guard lock(log_mutex_);
    if (log_) log_(line);
}

void Shared::repaint() const {
    const std::lock_guard lock(waker_mutex_);
    if (waker_) {
        waker_();
    }
}

std::vector<Call> Shared::take_calls() {
    const std::lock_guard lock(calls_mutex_);
    const std::lock_guard gate(gate_->lock);
    const std::vector<bool> granted = grant_places();
    std::vector<Call> out;
    out.reserve(calls_.size());
    // In arrival order, but a heavy call without a place waits, and so does every call of its connection behind
    // it: each connection's calls run in the order sent.
    std::vector<std::uint64_t> held_back;
    std::deque<Call> left;
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        Call& c = calls_[i];
        const bool behind =
            c.connection && std::find(held_back.begin(), held_back.end(), *c.connection) != held_back.end();
        const bool heavy = tools::heavy(c.tool);
        if (behind || (heavy && !granted[i])) {
            if (c.connection && !behind) held_back.push_back(*c.connection);
            left.push_back(std::move(c));
            continue;
        }
        if (heavy) {
            --gate_->waiting;
            gate_->enter();
            c.reply = Responder(std::make_shared<HeavyAnswerer>(c.reply.take_answerer(), gate_));
        }
        out.push_back(std::move(c));
    }
    calls_ = std::move(left);
    return out;
}

std::size_t Shared::queued() const {
    const std::lock_guard lock(calls_mutex_);
    return calls_.size();
}

void Shared::set_waker(std::function<void()> waker) {
    {
        const std::lock_guard lock(gate_->lock);
        gate_->wake = waker;
    }
    const std::lock_guard lock(waker_mutex_);
    waker_ = std::move(waker);
}

void Shared::shut() {
    std::deque<Call> dropped;
    {
        const std::lock_guard lock(calls_mutex_);
        shut_ = true;
        dropped.swap(calls_);
        const std::lock_guard gate(gate_->lock);
        gate_->waiting = 0;
    }
    dropped.clear();  // each unanswered responder releases its caller
    {
        // Taken so that a thread between its check and its wait cannot miss the wake-up.
        const std::lock_guard lock(permissions_mutex_);
    }
    answered_.notify_all();
    changed();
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
