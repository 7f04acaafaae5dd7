#pragma once
// The dots field behind the splash, the sign-in screen and the blocking update screen: a grid of small square dots
// on a dark ground, revealed from the centre outwards, twinkling slowly, with eight wandering snakes of lit cells,
// a shade towards the middle, and red (a mistake) or green (a success) ripples. Everything is recomputed from the
// time and a small steering record each frame; nothing is kept between frames.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "kavro_editor/ui.h"

namespace kavro_editor::account {

/// The dots field's mode.
enum class DotsMode : std::uint8_t { Lively = 0, Offline = 1, Resting = 2, Glitch = 3 };

/// The steering of the dots field. Times are seconds on the field's clock (the same clock as the painting's t).
/// A default record is the plain field.
struct Dots {
    /// Start and origin of the red flash of a mistake.
    std::optional<float> error_at{};
    std::pair<float, float> error_from{0, 0};
    /// Start and origin of the green flash of a success.
    std::optional<float> success_at{};
    std::pair<float, float> success_from{0, 0};
    /// Start of `Offline`'s slowed snake clock.
    float slow_since = 0;
    /// Snakes drawn above the centre shade (longer, glowing) instead of below it.
    bool on_top = false;
    DotsMode mode = DotsMode::Lively;
    bool operator==(const Dots&) const = default;
};

namespace dots {

/// Frames of the field are asked for this often (14 a second).
inline constexpr std::chrono::nanoseconds FRAME{71'428'575};
/// Snakes per field.
inline constexpr int SNAKES = 8;

/// A hash of `x` in [0, 1).
[[nodiscard]] float dot_hash(std::uint32_t x);

/// The dots of a rectangle `w` × `h` points: offsets in half-points and the count of columns and rows.
struct Grid {
    float ox = 0, oy = 0;
    int cols = 0, rows = 0;
};
[[nodiscard]] Grid grid_of(float w, float h);
/// The top-left corner of dot (c, r) in a rectangle whose top-left corner is (left, top).
[[nodiscard]] std::pair<float, float> dot_at(const Grid& grid, float left, float top, int c, int r);
/// The grey level (0 to 255) of dot (c, r) at time t, or none while the reveal has not reached it; `spreading`
/// is set when the dot is not drawn yet or lies on the reveal front.
[[nodiscard]] std::optional<std::uint8_t> dot_grey(const Grid& grid, float w, float h, int c, int r, double t,
                                                   DotsMode mode, bool& spreading);

/// How the snakes look: colour, brightness and the clock they walk by.
struct SnakeLook {
    ui::Color colour;
    float brightness = 1;
    double clock = 0;
};
[[nodiscard]] SnakeLook snake_look(const Dots& dots, double t);

using Cell = std::pair<int, int>;
/// The cells of each snake at `clock`, head first; at most 20 cells on top, else 14.
[[nodiscard]] std::vector<std::deque<Cell>> snake_cells(int cols, int rows, double clock, int snakes, bool on_top);

/// Paints the plain field for the seconds since `start` (0 while `start` lies ahead) and asks for the next frame
/// 1/14 s later; whether the reveal still spreads.
bool paint(const ui::Ui& ui, const ui::Rect& rect, std::chrono::steady_clock::time_point start);
/// The same with the caller's steering record.
bool paint_mood(const ui::Ui& ui, const ui::Rect& rect, std::chrono::steady_clock::time_point start, const Dots& dots);
/// The drawing at time `t` (seconds since the field's start) with `snakes` snakes; asks for no frame.
bool paint_at_mood(const ui::Ui& ui, const ui::Rect& rect, int snakes, const Dots& dots, double t);

}  // namespace dots
}  // namespace kavro_editor::account
