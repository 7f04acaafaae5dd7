#pragma once
// Synthetic input of outside AI applications: the input tools' arguments turned into steps of window input, one
// step a frame, with the pointer gliding to where it acts; the record of where that pointer is; and the spring
// motion with which the window draws it. Pure: nothing here touches a window.

#include <tl/expected.hpp>

#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_os/window.h"

#include "kavro_editor/mcp/error.h"

namespace kavro_editor::mcp {

/// The modifier keys held during a step; the window's synthetic input plays them.
using Held = kavro_os::window::Held;

/// One event of synthetic input, as the window's own pointer and keyboard give them (window points).
using InputEvent = kavro_os::window::InputEvent;

/// One frame's worth of synthetic input, played in that frame in order with `held` held.
struct Step {
    std::vector<InputEvent> events;
    Held held;
};

/// Where the outside application's pointer is, as the replay last moved it (window points).
struct Cursor {
    using Clock = std::chrono::steady_clock;
    std::string label;                                                   ///< the application driving the input
    std::optional<std::pair<std::string, Clock::time_point>> key_badge;  ///< the latest key combination pressed
    Clock::time_point latest{};                                          ///< when the latest step was played
    std::optional<Clock::time_point> pressed_at;
    float x = -100;  ///< -100 until a step moves the pointer
    float y = -100;
    bool pressed = false;
};

/// A part of the screen as the accessibility record lists it.
struct UiPart {
    std::string role;
    std::string label;
    std::string value;
    float left = 0, top = 0, right = 0, bottom = 0;  ///< points
    bool enabled = true;
    std::optional<bool> toggled;
};

namespace input {

/// What input steps are made against: the window's size in points, the parts on screen (none: not recorded yet)
/// and where the pointer is now (none: never shown).
struct Screen {
    float width = 0;
    float height = 0;
    std::optional<std::vector<UiPart>> parts;
    std::optional<std::pair<float, float>> pointer;
};

/// The keys held by a call's "modifiers": "cmd", "mod", "command", "ctrl" and "control" hold Control, "alt" and
/// "option" Alt, "shift" Shift; other entries are ignored.
[[nodiscard]] Held modifiers(const boost::json::value& args);

/// The pointer's way to (x, y): two to four eased moves, from where it is (or from down and to the right of the
/// target when it has not been shown).
[[nodiscard]] std::vector<Step> glide(const Screen& screen, Held held, float x, float y);

/// The steps of input tool `tool` ("click", "drag", "scroll", "type_text", "press_key") for its arguments, or the
/// sentence why there are none.
[[nodiscard]] tl::expected<std::vector<Step>, McpError> steps(std::string_view tool, const boost::json::value& args,
                                                              Held held, const Screen& screen);

/// The combination a key name of `press_key` presses with `held` ("S" with Control → "Mod+KeyS"); none for a name
/// that is no key.
[[nodiscard]] std::optional<std::string> combo_of(std::string_view name, Held held);

}  // namespace input

namespace cursor {

/// The drawn pointer's springy motion towards the pointer record's position.
struct CursorAnim {
    bool started = false;
    bool has_previous = false;
    float prev_x = 0, prev_y = 0;
    float x = 0, y = 0, vx = 0, vy = 0;                ///< the spring that follows the target
    float trail_x = 0, trail_y = 0, tvx = 0, tvy = 0;  ///< a slower one, where the name label hangs
    float tilt = 0, tilt_v = 0;                        ///< degrees
    float scale = 1, scale_v = 0;

    /// Advances the springs by `dt` seconds (clamped to 0 … 0.1) towards (x, y); the first call puts everything at
    /// rest there.
    void step(bool pressed, float target_x, float target_y, float dt);
    /// Whether it still moves visibly towards (x, y).
    [[nodiscard]] bool moving(float target_x, float target_y) const;
};

}  // namespace cursor

}  // namespace kavro_editor::mcp
