#pragma once
// The mascot: an orange blob with two white eyes and a drawn mouth. A `Face` is the whole state; its owner steps
// it and paints it once a frame. A new face draws itself in (eyes pop in, the right eye winks, a pen draws the
// smile, the blob lands with a bounce) and then idles; owners change its mood and start its gestures and acts.
// The face never asks for a repaint: owners decide from its fields when to draw again.

#include <optional>
#include <utility>
#include <vector>

#include "kavro_editor/account/mood.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::account::face {

using Point = std::pair<float, float>;
using Points = std::vector<Point>;

/// The design box of the face pictures.
inline constexpr float BOX_W = 609.621f;
inline constexpr float BOX_H = 608.533f;

struct Face {
    Points from{};
    Points to{};
    Points mouth{};
    /// The zZ letters' colour; none: (232, 237, 255).
    std::optional<ui::Color> sleep_color{};
    double born = 0;
    double intro = 1.9;
    double last = 0;
    Point eye_scale{1, 1};
    /// Where the eyes should look and look now, in percent of the face's size.
    Point look_target{0, 0};
    Point look{0, 0};
    double shake_at = NEVER;
    double hop_at = NEVER;
    double sweat_at = NEVER;
    float morph = 1;
    float wink = 1;
    float tilt = 0;
    float closed = 0;
    float peek = 0;
    bool eyes_shut = false;
    bool peeking = false;
    Act act = Act::Idle;
    Mood mood = Mood::Happy;

    /// Resets the face to `drawn_in(now, 1.9)`.
    void replay(double now);
    /// Morphs the mouth to the mood's; eyes, tilt and wink follow in `step`.
    void set_mood(Mood next);
    /// Advances the eased state to `now` (nothing but the clock moves during the intro).
    void step(double now);
    /// Paints the face centred at (cx, cy), `size` points at rest: features in `ink`, the body tinted `body`
    /// (none: features only). A picture not made yet is skipped for this frame.
    void paint_with(const ui::Ui& ui, ui::Color ink, std::optional<ui::Color> body, float cx, float cy, float size,
                    double now) const;
    /// The intro's progress, 0 to 2.4.
    [[nodiscard]] double progress(double now) const;
    [[nodiscard]] bool intro_over(double now) const { return progress(now) >= 2.4; }
};

/// A face whose intro starts at `start` and lasts max(duration, 0.1) s (0.1 for NaN).
[[nodiscard]] Face drawn_in(double start, double duration);
/// The mood's mouth, 120 points in design units.
[[nodiscard]] Points mouth_shape(Mood mood);
/// 120 points evenly spaced along the polyline by length.
[[nodiscard]] Points resample(const Points& points);
/// 91 points of a three-turn spiral.
[[nodiscard]] Points spiral(Point centre, float radius, float phase);
/// The first `progress` (0..1) of the polyline's length, as `pen` strokes it.
[[nodiscard]] Points pen_points(const Points& points, float progress);
/// Strokes the first `progress` of a polyline with round ends.
void pen(const ui::Ui& ui, const Points& points, ui::Color ink, float progress, float width);

}  // namespace kavro_editor::account::face
