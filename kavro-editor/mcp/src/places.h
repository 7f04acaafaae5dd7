// The sharing of the places for calls that draw, decode or export (`tools::heavy`): how many the UI thread works on
// and how many wait, whose turn the next free place is, and what runs once a burst of them has ended. The queue
// (hub.cpp) and the sharing (places.cpp) both reach into it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kavro_core/work/job.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_os/memory.h"

namespace kavro_editor::mcp {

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
    // The giving thread leaves its loop, and is marked gone, under the same lock under which a burst's end finds
    // whether one is there to tell: an end that comes as it leaves starts another.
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
        hand_over();
    }

    // The burst's end: the giving thread in its loop is told, or a new one starts.
    void hand_over() {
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

namespace places {

// The lane a call keeps its place in: its connection's, or one of its own.
inline std::uint64_t lane_of(const Call& c) { return c.connection.value_or((1ULL << 63) | c.number); }

// Who the call's turns are counted for: its application, or the party it shares as.
inline const std::string& party_of(const Call& c) { return c.share_as.empty() ? c.app : c.share_as; }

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

}  // namespace places

}  // namespace kavro_editor::mcp
