// The hub's shared side: the calls queued for the UI thread, the connections, and the permissions of the AI apps.
#include "kavro_editor/mcp/hub.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <tuple>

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
    // What the giving thread is to do next: the free pages of every heap once a heavy call has ended, and the
    // burst's give-back once the last has.
    struct Due {
        std::atomic<bool> trim{false};
        std::atomic<bool> give_back{false};

        enum class Work : std::uint8_t { GiveBack, Trim };
        // Whether a giving thread is to start: none is at work, or the one at work has found nothing more to do.
        bool start() {
            const std::lock_guard hold(turn);
            return !std::exchange(at_work, true);
        }
        // The giving thread's next work; none, and it is no longer at work, under the same lock as `start`, so that
        // what falls due as it ends starts another.
        std::optional<Work> take() {
            const std::lock_guard hold(turn);
            if (give_back.exchange(false)) {
                trim.store(false);
                return Work::GiveBack;
            }
            if (trim.exchange(false)) return Work::Trim;
            at_work = false;
            return std::nullopt;
        }

      private:
        std::mutex turn;
        bool at_work = false;
    };
    std::shared_ptr<Due> due = std::make_shared<Due>();
    kavro_core::work::Job giving;  // last: joined before the rest goes

    // One more heavy call is worked on. While any is, every heap gives back what it frees: each call's decoders
    // run on threads of their own, and a heap each of them passed through would keep the most it held.
    void enter() {
        most = std::max(most, ++running);
        if (running == 1) kavro_os::memory::lift_freed_memory_hold();
    }

    // One heavy call is done with: the pages its threads freed go back, and the last of a burst gives back all that
    // the burst held.
    void release() {
        const std::lock_guard hold(lock);
        --running;
        if (running == 0) kavro_os::memory::restore_freed_memory_hold();
        if (wake) wake();  // the next waits for a frame to be taken
        if (!give_back) return;
        due->trim.store(true);
        if (running == 0 && waiting == 0) due->give_back.store(true);
        hand_over();
    }

    // The burst's end: what is due goes to the giving thread. One that is ending takes no more (`Due::take`), so a
    // new one starts for what came while it ended.
    void hand_over() {
        if (!due->start()) return;
        giving = kavro_core::work::Job([give_back = give_back, due = due] {
            while (auto next = due->take()) {
                if (*next == Due::Work::GiveBack) {
                    give_back();
                } else {
                    kavro_os::memory::trim_freed_memory();
                }
            }
        });
    }

    // Whose turn it is at the next free place: the party after the last served (in byte order, round), and within
    // it the connection after its last served, so that one party's burst waits behind the others' calls, not they
    // behind it.
    std::string last_party;
    std::map<std::string, std::uint64_t> last_lane;  // by party

    // The index in `heads` of the call whose turn it is, and the turn moved on past it.
    std::size_t next_turn(const std::vector<std::pair<const std::string*, std::uint64_t>>& heads) {
        const auto after = [&](const std::string& party, std::uint64_t lane) {
            const bool party_after = party > last_party;
            const auto last = last_lane.find(party);
            const bool lane_after = last == last_lane.end() || lane > last->second;
            return std::tuple(!party_after, party, !lane_after, lane);
        };
        std::size_t best = 0;
        for (std::size_t i = 1; i < heads.size(); ++i) {
            if (after(*heads[i].first, heads[i].second) < after(*heads[best].first, heads[best].second)) best = i;
        }
        last_party = *heads[best].first;
        last_lane[last_party] = heads[best].second;
        return best;
    }
};

namespace {

// The lane a call keeps its place in: its connection's, or one of its own.
std::uint64_t lane_of(const Call& c) { return c.connection.value_or((1ULL << 63) | c.number); }

// Who the call's turns are counted for: its application, or the party it shares as.
const std::string& party_of(const Call& c) { return c.share_as.empty() ? c.app : c.share_as; }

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

void Shared::set_give_back(std::function<void()> give_back) {
    const std::lock_guard lock(gate_->lock);
    gate_->give_back = std::move(give_back);
}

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

Answer Shared::answer_for(const std::string& app, std::chrono::milliseconds wait, std::optional<std::uint64_t> asker) {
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
    if (wait > std::chrono::milliseconds(0)) {
        ++blocked_[app];
        answered_.wait_until(lock, deadline, [&] { return shut_ || state() != Answer::Asking; });
        if (--blocked_[app] == 0) blocked_.erase(app);
    }
    const Answer answer = state();
    if (answer == Answer::Asking && asker) {
        auto& askers = askers_[app];
        if (std::find(askers.begin(), askers.end(), *asker) == askers.end()) askers.push_back(*asker);
    }
    return answer;
}

void Shared::withdraw_asks(std::uint64_t asker) {
    bool withdrawn = false;
    {
        const std::lock_guard lock(permissions_mutex_);
        for (auto it = askers_.begin(); it != askers_.end();) {
            std::erase(it->second, asker);
            if (!it->second.empty()) {
                ++it;
                continue;
            }
            const auto entry = permissions_.find(it->first);
            if (entry != permissions_.end() && entry->second == Answer::Asking && !blocked_.contains(it->first)) {
                permissions_.erase(entry);
                withdrawn = true;
            }
            it = askers_.erase(it);
        }
    }
    if (withdrawn) {
        changed();
        repaint();
    }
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

std::vector<bool> Shared::grant_places() {
    // Each lane's next heavy call is a candidate once those before it are granted; the free places go round the
    // parties and their lanes in turn.
    std::vector<bool> granted(calls_.size(), false);
    std::size_t free = heavy_slots > gate_->running ? heavy_slots - gate_->running : 0;
    while (free > 0) {
        std::vector<std::pair<const std::string*, std::uint64_t>> heads;
        std::vector<std::size_t> at;
        std::vector<std::uint64_t> blocked;
        for (std::size_t i = 0; i < calls_.size(); ++i) {
            const Call& c = calls_[i];
            if (granted[i] || !tools::heavy(c.tool)) continue;
            const std::uint64_t lane = lane_of(c);
            if (std::find(blocked.begin(), blocked.end(), lane) != blocked.end()) continue;
            blocked.push_back(lane);
            heads.emplace_back(&party_of(c), lane);
            at.push_back(i);
        }
        if (heads.empty()) break;
        granted[at[gate_->next_turn(heads)]] = true;
        --free;
    }
    return granted;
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

void Shared::answer(const std::string& app, bool allowed) {
    {
        const std::lock_guard lock(permissions_mutex_);
        permissions_[app] = allowed ? Answer::Allowed : Answer::Refused;
        askers_.erase(app);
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
    std::erase_if(askers_, [&](const auto& entry) {
        const auto it = permissions_.find(entry.first);
        return it == permissions_.end() || it->second != Answer::Asking;
    });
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
