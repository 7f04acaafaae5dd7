// The motion plan of a text at one local time: which motions run, how far, and the pose of every piece.
#pragma once

#include "kavro_text/layout.h"
#include "kavro_text/model.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kavro_text::engine::compose {

using layout::Rect;

struct PhaseClock {
    std::optional<double> in_progress;
    std::optional<double> out_progress;
    std::optional<double> loop_time;
    double local = 0;
    double loop_fade = 0;
    double in_length = 0;
    double out_length = 0;
    bool live = false;  ///< the time lies within the item's span
    bool operator==(const PhaseClock&) const = default;
};

/// The properties a motion animates; the defaults are the pose of no motion. Offsets and blur are in font sizes,
/// angles in degrees.
struct Pose {
    double opacity = 1, x = 0, y = 0, scale = 1, scale_x = 1, scale_y = 1, rotate = 0, skew_x = 0, flip_x = 0,
           flip_y = 0, blur = 0, reveal = 1, glow = 1, glitch = 0, rgb = 0, hue = 0, brightness = 1, shine = -1,
           gradient_shift = 0, tracking = 0, scramble = 0, fill = 1;
    bool operator==(const Pose&) const = default;
};

/// Where a reveal starts: 0 left, 1 right, 2 bottom, 3 top, 4 from the vertical centre line, 5 from the
/// horizontal centre line.
enum class Reveal : std::uint8_t { Left, Right, Bottom, Top, CenterX, CenterY };

/// One motion applied to a group, the whole text or a shape.
struct Application {
    Rect rect;
    Pose pose;
    double origin_x = 0;  ///< layout units
    double origin_y = 0;
    std::optional<Reveal> reveal;
    bool mask = false;  ///< clip to the group's box
    bool operator==(const Application&) const = default;
};

struct PiecePlan {
    std::vector<Application> applications;  ///< out, loop, in
    std::size_t piece = 0;
    double opacity = 1;
    std::optional<char32_t> scramble;  ///< shown in place of the piece's text
    bool operator==(const PiecePlan&) const = default;
};

struct Caret {
    double x = 0, y = 0, height = 0, alpha = 1;
    bool operator==(const Caret&) const = default;
};

struct TextPlan {
    PhaseClock clock;
    std::optional<Caret> caret;
    std::vector<PiecePlan> pieces;
    std::vector<Application> whole;
    double opacity = 1;
    double glitch = 0;
    double rgb = 0;
    bool operator==(const TextPlan&) const = default;
};

/// The plan of a text without motions: every piece at rest, live while 0 ≤ t ≤ duration and duration > 0.
[[nodiscard]] TextPlan plan_at_rest(const layout::Layout& layout, double t, double duration);

}  // namespace kavro_text::engine::compose
