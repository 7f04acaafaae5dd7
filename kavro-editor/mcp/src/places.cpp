// The sharing of the places for calls that draw, decode or export: how many this computer takes, and whose turn
// each free place is.
#include <thread>

#include "kavro_editor/mcp/tools.h"
#include "places.h"

namespace kavro_editor::mcp {

using places::lane_of;
using places::party_of;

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

}  // namespace kavro_editor::mcp
