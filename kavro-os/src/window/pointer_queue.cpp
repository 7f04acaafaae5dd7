/*
 * Queues pointer moves, leaves and button changes with their arrival numbers and folds as many as
 * one GUI frame can tell apart into state_. That state lasts between frames, and events that do
 * not fit stay queued in order.
 */
#include "kavro_os/pointer_queue.h"

#include <algorithm>

#include "kavro_os/input_arrival.h"

namespace kavro_os::window {

void PointerQueue::move(float x, float y) { events_.push_back({Event::Kind::Move, x, y, 0, false, next_arrival()}); }

void PointerQueue::leave() { events_.push_back({Event::Kind::Leave, 0, 0, 0, false, next_arrival()}); }

void PointerQueue::button(int button, bool down) {
    // Dropping unknown buttons here lets next_frame index by button without a check.
    if (button < 0 || button >= static_cast<int>(state_.down.size())) {
        return;
    }
    events_.push_back({Event::Kind::Button, 0, 0, button, down, next_arrival()});
}

std::optional<std::uint64_t> PointerQueue::first_button_arrival() const {
    const auto b =
        std::find_if(events_.begin(), events_.end(), [](const Event& e) { return e.kind == Event::Kind::Button; });
    if (b == events_.end()) {
        return std::nullopt;
    }
    return b->arrival;
}

PointerState PointerQueue::next_frame(std::optional<std::uint64_t> before) {
    std::array<bool, 3> changed{};
    bool moved = false;
    while (!events_.empty()) {
        const Event& e = events_.front();
        const bool any_changed = std::any_of(changed.begin(), changed.end(), [](bool c) { return c; });
        if (e.kind == Event::Kind::Button) {
            const auto b = static_cast<std::size_t>(e.button);
            // A press where the pointer only arrived in this frame waits for the next: the toolkit tells what is
            // under the pointer from the frame before, and areas under others only take a press they were under.
            if (changed[b] || (moved && e.down && !state_.down[b]) || (before && e.arrival >= *before)) {
                break;
            }
            if (state_.down[b] != e.down) {
                state_.down[b] = e.down;
                changed[b] = true;
            }
        } else if (any_changed) {
            // A move after a button change waits, or the click would land at the new place. Press,
            // move, release thus takes two frames: the press, then the move with the release.
            break;
        } else if (e.kind == Event::Kind::Move) {
            // A move to the same place does not count, so a press may still join it.
            moved = moved || state_.at != std::pair{e.x, e.y};
            state_.at = std::pair{e.x, e.y};
        } else {
            // While a button is held, leaving keeps the last place, so a drag does not lose its
            // pointer.
            const bool held = std::any_of(state_.down.begin(), state_.down.end(), [](bool d) { return d; });
            if (!held) {
                state_.at.reset();
            }
        }
        events_.pop_front();
    }
    return state_;
}

}  // namespace kavro_os::window
