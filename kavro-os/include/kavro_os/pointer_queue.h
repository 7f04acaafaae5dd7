#pragma once
// The pointer's events as they arrive between frames, handed to the GUI toolkit one frame's worth at a time. The
// toolkit only sees the pointer's state at each frame's start, so a press and its release that arrive before the
// same frame would cancel out, and a press read from the system's pointer state can land where the pointer was
// before it moved (on X11 that state lags behind the events). Every place and every button change here comes from
// the events themselves, in their order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace kavro_os::window {

/// The pointer as one frame sees it: its place in window points (none while it is outside the window) and the
/// primary (0), secondary (1) and middle (2) buttons.
struct PointerState {
    std::optional<std::pair<float, float>> at;
    std::array<bool, 3> down{};
    bool operator==(const PointerState&) const = default;
};

class PointerQueue {
  public:
    /// The pointer moved to (x, y).
    void move(float x, float y);
    /// The pointer left the window (it keeps its place while a button is held: a drag goes on outside).
    void leave();
    /// A button (0–2) went down or up where the pointer is. Other buttons are ignored.
    void button(int button, bool down);
    /// The state the next frame sees: the events in arrival order up to the first one that would undo or hide a
    /// change this frame already made (a second change of the same button; a move after a button change, which
    /// would put the press somewhere else), or come before the toolkit saw the pointer's new place (a press where
    /// the pointer arrived in this frame). The rest wait for the following frames.
    /// A button change that arrived at or after `before` (the first key event still waiting, which must reach the
    /// toolkit first) waits as well.
    PointerState next_frame(std::optional<std::uint64_t> before = std::nullopt);
    /// The arrival number of the first waiting button change (see `next_arrival`); none while none waits.
    [[nodiscard]] std::optional<std::uint64_t> first_button_arrival() const;
    /// Whether events wait for a later frame (the loop draws one without waiting for input).
    [[nodiscard]] bool pending() const { return !events_.empty(); }
    /// The state handed to the last frame.
    [[nodiscard]] const PointerState& state() const { return state_; }

  private:
    struct Event {
        enum class Kind { Move, Leave, Button } kind;
        float x = 0;
        float y = 0;
        int button = 0;
        bool down = false;
        std::uint64_t arrival = 0;
    };
    std::deque<Event> events_;
    PointerState state_;
};

}  // namespace kavro_os::window
