// The sharing of the places for calls that draw, decode or export (`tools::heavy`): how many the UI thread works on
// and how many wait, whose turn the next free place is, and what runs once a burst of them has ended. The queue
// (hub.cpp) and the sharing (places.cpp) both reach into it.
#pragma once

#include <algorithm>
#include <atomic>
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
