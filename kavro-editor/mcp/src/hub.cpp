// The hub's shared side: the calls queued for the UI thread, the connections, and the permissions of the AI apps.
#include "kavro_editor/mcp/hub.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "kavro_core/buffers.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/mcp/tools.h"
#include "kavro_os/memory.h"

namespace kavro_editor::mcp {

namespace bj = boost::json;
using kavro_core::work::Channel;
using kavro_os::unix_socket::Stream;

// ---- Shared ----------------------------------------------------------------------------------------------------

// What bounds the calls that draw, decode or export: how many the UI thread works on and how many wait for it, and
// the give-back once a burst of them has ended. Its lock comes after the queue's.
struct Shared::Gate {
    std::mutex lock;
    std::size_t running = 0;
    std::size_t most = 0;
    std::size_t waiting = 0;     // heavy calls in the queue
    std::function<void()> wake;  // the UI thread's waker
    std::function<void()> give_back;
    // The give-back's hand-over between the heavy calls and the giving thread. A burst has ended once no heavy call
    // has begun for `quiet`: calls one after another each fetched afresh, page by page, what the one before gave back.
    struct Due {
        std::chrono::milliseconds quiet = BURST_QUIET;
        std::mutex lock;
        std::condition_variable_any woken;
        bool give_back = false;  // the last heavy call has ended
        bool giver = false;      // the giving thread is in its loop and sees what is due
        std::uint64_t begun = 0;
    };
    std::shared_ptr<Due> due = std::make_shared<Due>();
    kavro_core::work::Job giving;  // last: joined before the rest goes

    // One more heavy call is worked on: the burst goes on.
    void enter() {
        most = std::max(most, ++running);
        {
            const std::lock_guard hold(due->lock);
            ++due->begun;
            due->give_back = false;
        }
        due->woken.notify_all();
    }

    // One heavy call is done with; once the last of a burst is, the giving thread gives back what the burst held.
    void release() {
        const std::lock_guard hold(lock);
        --running;
        if (wake) wake();  // the next waits for a frame to be taken
        if (!give_back || running > 0 || waiting > 0) return;
        {
            const std::lock_guard mark(due->lock);
            due->give_back = true;
            if (due->giver) {
                due->woken.notify_all();
                return;
            }
            due->giver = true;
        }
        giving = kavro_core::work::Job([give_back = give_back, due = due](const std::stop_token& stop) {
            std::unique_lock held(due->lock);
            while (due->give_back && !stop.stop_requested()) {
                const std::uint64_t begun = due->begun;
                if (due->woken.wait_for(held, stop, due->quiet, [&] { return due->begun != begun; })) continue;
                if (stop.stop_requested()) break;
                due->give_back = false;
                held.unlock();
                give_back();
                held.lock();
            }
            due->giver = false;
        });
    }
};

namespace {

// The answerer of a heavy call the UI thread works on: its answer, or its drop, frees its place.
class HeavyAnswerer final : public Answerer {
  public:
    HeavyAnswerer(std::shared_ptr<Answerer> inner, std::shared_ptr<Shared::Gate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    ~HeavyAnswerer() override { done(); }
    HeavyAnswerer(const HeavyAnswerer&) = delete;
    HeavyAnswerer& operator=(const HeavyAnswerer&) = delete;
    bool take(std::optional<Reply> reply) override {
        const bool sent = inner_ && inner_->take(std::move(reply));
        done();
        return sent;
    }
    [[nodiscard]] bool waiting() const override { return inner_ && inner_->waiting(); }

  private:
    void done() {
        if (!done_.exchange(true)) gate_->release();
    }
    std::shared_ptr<Answerer> inner_;
    std::shared_ptr<Shared::Gate> gate_;
    std::atomic<bool> done_{false};
};

}  // namespace

Shared::Shared() : owner_uid(::geteuid()), gate_(std::make_shared<Gate>()) {
    gate_->give_back = [] {
        kavro_os::memory::give_back_freed_memory([] { kavro_core::buffers::pictures().drop_free(); });
    };
}

Shared::~Shared() = default;

std::size_t Shared::heavy_slots_here() {
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    std::size_t slots = std::clamp<std::size_t>(cores / 4, 2, 4);
    // A storyboard of a 1080p video holds about a hundred megabytes while it is drawn, an export several times that.
    constexpr std::uint64_t EACH = 512ULL << 20;
    if (const auto free = kavro_os::memory::available_bytes()) {
        slots = std::clamp<std::size_t>(static_cast<std::size_t>(*free / EACH), 1, slots);
    }
    return slots;
}

std::size_t Shared::heavy_running() const {
    const std::lock_guard lock(gate_->lock);
    return gate_->running;
}

std::size_t Shared::most_heavy_running() const {
    const std::lock_guard lock(gate_->lock);
    return gate_->most;
}

void Shared::set_give_back(std::function<void()> give_back, std::chrono::milliseconds quiet) {
    const std::lock_guard lock(gate_->lock);
    gate_->give_back = std::move(give_back);
    const std::lock_guard due(gate_->due->lock);
    gate_->due->quiet = quiet;
}

std::optional<Reply> Shared::enqueue(Call call, std::uint64_t& number) {
    {
        const std::lock_guard lock(calls_mutex_);
        if (shut_ || hold_ || calls_.size() >= MAX_QUEUED_CALLS) {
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
    Call call{std::move(h.tool),   std::move(h.app), std::move(h.args), Responder(std::move(h.answer)), 0,
              std::move(h.cancel), h.connection};
    Handed handed;
    if (auto no = enqueue(std::move(call), handed.number)) {
        handed.refused = std::move(*no);
    }
    return handed;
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
    const std::lock_guard gate(gate_->lock);
    std::vector<Call> out;
    out.reserve(calls_.size());
    // In arrival order, but a heavy call waits while the heavy places are taken, and so does every call of its
    // connection behind it: each connection's calls run in the order sent.
    std::vector<std::uint64_t> held_back;
    std::deque<Call> left;
    for (auto& c : calls_) {
        const bool behind =
            c.connection && std::find(held_back.begin(), held_back.end(), *c.connection) != held_back.end();
        const bool heavy = tools::heavy(c.tool);
        if (behind || (heavy && gate_->running >= heavy_slots)) {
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

void Shared::answer(const std::string& app, bool allowed) {
    {
        const std::lock_guard lock(permissions_mutex_);
        permissions_[app] = allowed ? Answer::Allowed : Answer::Refused;
    }
    answered_.notify_all();
    changed();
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
    std::unique_lock lock(permissions_mutex_);
    const auto before = permissions_;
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
    const bool moved = permissions_ != before;
    lock.unlock();
    // Once a frame: the waiting calls hear only of a change.
    if (moved) {
        answered_.notify_all();
        changed();
    }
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
