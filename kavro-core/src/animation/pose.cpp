/*
 * Turns an animation id and a moment in time into a ClipPose: opacity, shift, scale, turn,
 * stretch, blur and reveal. For a clip on the timeline, animation_pose picks the part that covers
 * frame f, converts f to a progress t and asks pose for the shape. pose sends built-in ids to
 * move_pose or whole_pose and hands other ids to anim_recipe. A loop is eased in by weighted and
 * laid over a running entrance or exit by compose_pose. No state is kept here between calls.
 */
#include "kavro_core/animation.h"

#include "kavro_core/anim_recipe.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_core::animation {

namespace {

constexpr double PI = std::numbers::pi;

double round_half(double x) { return std::floor(x + 0.5); }
double frac(double x) { return x - std::floor(x); }

// Entrances and exits ease out along a cubic: e runs 0 → 1, u = 1 − e is what is left to travel.
std::optional<ClipPose> move_pose(std::string_view id, const PoseBox& box, double t) {
    const double e = 1 - std::pow(1 - t, 3), u = 1 - e;
    ClipPose p;
    // Reveals run on their own ease-in-out curve instead of e, and leave the other pose members at
    // their defaults.
    auto wipe = [&](RevealFrom from) { p.reveal = std::pair{from, ease_in_out_cubic(t)}; };
    if (id == "fade") {
        p.alpha = e;
    } else if (id == "slide-left") {
        // The slides start the box just outside the frame, whose edges lie at 0 and 1. With
        // box.right = 0.75 the picture begins at dx = -0.75, its right edge on 0.
        p.dx = -box.right * u;
    } else if (id == "slide-right") {
        p.dx = (1 - box.left) * u;
    } else if (id == "slide-up") {
        p.dy = -box.bottom * u;
    } else if (id == "slide-down") {
        p.dy = (1 - box.top) * u;
    } else if (id == "zoom-in") {
        p.alpha = e, p.scale = 0.6 + 0.4 * e;
    } else if (id == "zoom-out") {
        p.alpha = e, p.scale = 1.4 - 0.4 * e;
    } else if (id == "pop") {
        p.alpha = std::min(t / 0.2, 1.0);
        // Two curves meet at t = 0.7: the scale climbs from 0.5 to 1.08, then settles to 1. Both
        // give 1.08 at the joint, so changing one peak without the other makes a jump.
        p.scale =
            t < 0.7 ? 0.5 + 0.58 * (1 - std::pow(1 - t / 0.7, 3)) : 1.08 - 0.08 * ease_in_out_cubic((t - 0.7) / 0.3);
    } else if (id == "rise") {
        p.alpha = e, p.dy = 0.12 * u;
    } else if (id == "drop") {
        p.alpha = e, p.dy = -0.12 * u;
    } else if (id == "drift-left") {
        p.alpha = e, p.dx = 0.12 * u;
    } else if (id == "drift-right") {
        p.alpha = e, p.dx = -0.12 * u;
    } else if (id == "blur-in") {
        p.alpha = e, p.blur = 0.04 * u;
    } else if (id == "zoom-blur") {
        p.alpha = e, p.scale = 1.3 - 0.3 * e, p.blur = 0.03 * u;
    } else if (id == "spin") {
        p.alpha = e, p.scale = 0.3 + 0.7 * e, p.rotate = -180 * u;
    } else if (id == "rotate-in") {
        p.alpha = e, p.rotate = -30 * u;
    } else if (id == "swing-in") {
        // The factor 1 - t damps the swing: it starts at 25 degrees and has died out at t = 1.
        p.alpha = std::min(4 * t, 1.0), p.rotate = 25 * (1 - t) * std::cos(3 * PI * t);
    } else if (id == "bounce-in") {
        p.dy = -box.bottom * (1 - ease_out_bounce(t));
    } else if (id == "bounce-zoom") {
        const double b = ease_out_bounce(t);
        // b is 0 at t = 0; the floor of 0.01 keeps the scale from collapsing to zero.
        p.alpha = std::min(3 * b, 1.0), p.scale = std::max(b, 0.01);
    } else if (id == "elastic") {
        const double k = ease_out_elastic(t);
        p.alpha = std::min(4 * k, 1.0), p.scale = std::max(k, 0.01);
    } else if (id == "flip-x") {
        p.alpha = std::min(2 * e, 1.0), p.sx = std::max(e, 0.02);
    } else if (id == "flip-y") {
        p.alpha = std::min(2 * e, 1.0), p.sy = std::max(e, 0.02);
    } else if (id == "squeeze") {
        p.alpha = e, p.sx = 1.6 - 0.6 * e, p.sy = 0.4 + 0.6 * e;
    } else if (id == "stretch") {
        p.alpha = e, p.sx = 0.4 + 0.6 * e, p.sy = 1.6 - 0.6 * e;
    } else if (id == "wipe-right") {
        wipe(RevealFrom::Left);
    } else if (id == "wipe-left") {
        wipe(RevealFrom::Right);
    } else if (id == "wipe-down") {
        wipe(RevealFrom::Top);
    } else if (id == "wipe-up") {
        wipe(RevealFrom::Bottom);
    } else if (id == "open") {
        wipe(RevealFrom::HCentre);
    } else if (id == "open-up") {
        wipe(RevealFrom::VCentre);
    } else if (id == "circle") {
        wipe(RevealFrom::Circle);
    } else if (id == "shake-in") {
        p.alpha = std::min(t / 0.2, 1.0), p.dx = 0.03 * (1 - t) * std::sin(18 * PI * t);
    } else if (id == "punch") {
        p.scale = 1.25 - 0.25 * e;
    } else if (id == "push") {
        p.alpha = e, p.scale = 0.85 + 0.15 * e;
    } else if (id == "spring") {
        // ease_out_back rises above 1 on its way, so the scale overshoots full size before it
        // settles.
        p.alpha = std::min(t / 0.2, 1.0), p.scale = 0.6 + 0.4 * ease_out_back(t);
    } else if (id == "roll-in") {
        p.dx = -box.right * u, p.rotate = -360 * u;
    } else if (id == "tilt-in") {
        p.alpha = e, p.dy = 0.08 * u, p.rotate = 8 * u;
    } else if (id == "twist") {
        p.alpha = e, p.scale = 0.5 + 0.5 * e, p.rotate = 90 * u;
    } else if (id == "swirl") {
        p.alpha = e, p.scale = std::max(e, 0.01), p.rotate = 360 * u;
    } else if (id == "rock-in") {
        p.alpha = std::min(t / 0.2, 1.0), p.rotate = 10 * (1 - t) * std::sin(4 * PI * t);
    } else if (id == "zoom-left") {
        p.alpha = e, p.dx = 0.25 * u, p.scale = 0.8 + 0.2 * e;
    } else if (id == "zoom-right") {
        p.alpha = e, p.dx = -0.25 * u, p.scale = 0.8 + 0.2 * e;
    } else {
        return std::nullopt;
    }
    return p;
}

// Here t is the phase of one cycle, not a progress towards rest. The periodic forms end where they
// began; the zooms, pans and drift do not, so they jump back when repeated.
std::optional<ClipPose> whole_pose(std::string_view id, double t) {
    ClipPose p;
    const double s = std::sin(2 * PI * t);
    if (id == "rock") {
        p.rotate = 8 * std::sin(4 * PI * t);
    } else if (id == "swing") {
        p.rotate = 12 * s;
    } else if (id == "pulse") {
        p.scale = 1 + 0.06 * std::sin(8 * PI * t);
    } else if (id == "breathe") {
        p.scale = 1 + 0.05 * s;
    } else if (id == "bounce") {
        p.dy = -0.04 * std::abs(std::sin(3 * PI * t));
    } else if (id == "float") {
        p.dy = 0.02 * s;
    } else if (id == "shake") {
        p.dx = 0.012 * std::sin(46 * PI * t), p.dy = 0.008 * std::sin(34 * PI * t);
    } else if (id == "wobble") {
        p.sx = 1 + 0.06 * std::sin(6 * PI * t), p.sy = 1 - 0.06 * std::sin(6 * PI * t);
    } else if (id == "spin-loop") {
        p.rotate = 360 * t;
    } else if (id == "spin-back") {
        p.rotate = -360 * t;
    } else if (id == "zoom-slow") {
        p.scale = 1 + 0.15 * t;
    } else if (id == "zoom-back") {
        p.scale = 1.15 - 0.15 * t;
    } else if (id == "pan-left") {
        // The pans keep a constant 1.12 scale while the shift runs through 0.08 of the frame,
        // centred on zero.
        p.dx = 0.04 - 0.08 * t, p.scale = 1.12;
    } else if (id == "pan-right") {
        p.dx = 0.08 * t - 0.04, p.scale = 1.12;
    } else if (id == "pan-up") {
        p.dy = 0.04 - 0.08 * t, p.scale = 1.12;
    } else if (id == "pan-down") {
        p.dy = 0.08 * t - 0.04, p.scale = 1.12;
    } else if (id == "heartbeat") {
        // Three beats per cycle. The sine is positive for q below 0.25, the max flattens its
        // negative half, and the q < 0.5 test cuts off a second bump.
        const double q = frac(3 * t);
        p.scale = q < 0.5 ? 1 + 0.07 * std::max(std::sin(4 * PI * q), 0.0) : 1;
    } else if (id == "jelly") {
        p.sx = 1 + 0.08 * std::sin(8 * PI * t), p.sy = 1 + 0.08 * std::sin(8 * PI * t + PI);
    } else if (id == "flash") {
        p.alpha = 0.8 + 0.2 * std::cos(12 * PI * t);
    } else if (id == "blink") {
        p.alpha = frac(8 * t) < 0.15 ? 0.25 : 1;
    } else if (id == "orbit") {
        // Subtracting 1 from the cosine makes the circle start and end at zero offset.
        p.dx = 0.02 * s, p.dy = 0.02 * (std::cos(2 * PI * t) - 1);
    } else if (id == "pendulum") {
        p.rotate = 15 * std::sin(4 * PI * t) * std::cos(PI * t / 2);
    } else if (id == "zigzag") {
        // A triangle wave: dx is 0.06 at t = 0, 0 at t = 0.25 and 0.06 again at t = 0.5, so it
        // stays on one side.
        p.dx = 0.06 * std::abs(std::fmod(4 * t, 2.0) - 1);
    } else if (id == "drift") {
        p.dx = 0.03 * std::sin(PI * t), p.dy = -0.02 * t, p.scale = 1.08;
    } else if (id == "flip-loop") {
        // The absolute value avoids a mirrored picture, and the floor keeps the width above zero
        // when edge-on.
        p.sx = std::max(std::abs(std::cos(2 * PI * t)), 0.02);
    } else {
        return std::nullopt;
    }
    return p;
}

// An empty Ready accepts any id; the test must come first so that an empty callback is not called.
bool accepted(const Ready& ready, std::string_view id) { return !ready || ready(id); }

}  // namespace

// The cubic factor is the quadratic one plus 1, which makes the curve start at exactly 0: 1 -
// 2.70158 + 1.70158.
double ease_out_back(double x) {
    const double y = x - 1;
    return 1 + 2.70158 * y * y * y + 1.70158 * y * y;
}

// Four parabolas joined end to end, with n = d * d so that the first reaches 1 at x = 1 / d. Later
// ones dip to 0.75, 0.9375 and 0.984375, and the last ends at 1.
double ease_out_bounce(double x) {
    constexpr double n = 7.5625, d = 2.75;
    if (x < 1 / d) return n * x * x;
    if (x < 2 / d) return n * (x - 1.5 / d) * (x - 1.5 / d) + 0.75;
    if (x < 2.5 / d) return n * (x - 2.25 / d) * (x - 2.25 / d) + 0.9375;
    return n * (x - 2.625 / d) * (x - 2.625 / d) + 0.984375;
}

double ease_out_elastic(double x) {
    if (x <= 0) return 0;
    // The formula alone gives about 1.0005 at x = 1, so the end is pinned.
    if (x >= 1) return 1;
    return std::pow(2.0, -10 * x) * std::sin((10 * x - 0.75) * 2 * PI / 3) + 1;
}

double ease_in_out_cubic(double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(2 - 2 * x, 3) / 2; }

// Recipes receive t as passed in; built-in animations get it clamped to 0..1. The result is empty
// when the id has no formula.
std::optional<ClipPose> pose(std::string_view id, const PoseBox& box, double t) {
    const AnimEntry* entry = builtin_entry(id);
    if (entry == nullptr) return anim_recipe::recipe_pose(id, box, t);
    t = std::clamp(t, 0.0, 1.0);
    if (entry->combo) return whole_pose(id, t);
    // A finished entrance is the plain rest pose, with no rounding left over from a curve.
    if (t >= 1) return ClipPose{};
    return move_pose(id, box, t);
}

// Alpha and the scales multiply, while shifts, rotation and blur add. Swapping the arguments
// matters just for reveal, where a's wins if both have one.
ClipPose compose_pose(const ClipPose& a, const ClipPose& b) {
    return ClipPose{a.alpha * b.alpha, a.dx + b.dx,         a.dy + b.dy,
                    a.scale * b.scale, a.rotate + b.rotate, a.sx * b.sx,
                    a.sy * b.sy,       a.blur + b.blur,     a.reveal ? a.reveal : b.reveal};
}

// Blends a pose towards rest: factors move towards 1, offsets towards 0. A scale of 1.15 at w =
// 0.5 becomes 1.075. A reveal has no partial form here and is dropped until w reaches 1.
ClipPose weighted(const ClipPose& p, double w) {
    if (w >= 1) return p;
    auto product = [w](double v) { return 1 + (v - 1) * w; };
    return ClipPose{product(p.alpha), p.dx * w,      p.dy * w,   product(p.scale), p.rotate * w,
                    product(p.sx),    product(p.sy), p.blur * w, std::nullopt};
}

// Gives the entrance and exit lengths in frames, shrunk in proportion if they do not fit. At 30
// fps, 2 s in and 1 s out want 60 + 30 frames; a clip of 45 gets 30 + 15.
std::pair<std::int64_t, std::int64_t> in_out_frames(const ClipAnimation& a, std::int64_t frames, double fps) {
    const auto n = static_cast<double>(std::max<std::int64_t>(frames, 0));
    auto count = [fps](const std::optional<AnimPart>& p) {
        return p ? std::max(round_half(fps * p->length), 1.0) : 0.0;
    };
    double i = count(a.in), o = count(a.out);
    if (i + o > n) {
        const double r = n / (i + o);
        i = a.in ? std::max(round_half(r * i), 1.0) : 0;
        // The exit takes what the entrance leaves and may fall to 0: in a one-frame clip with both
        // parts, the entrance gets that frame.
        o = std::max(std::min(round_half(r * o), n - i), 0.0);
    }
    return {static_cast<std::int64_t>(i), static_cast<std::int64_t>(o)};
}

// The clip covers frames from first up to but not including end. An empty result means no pose
// applies at f.
std::optional<ClipPose> animation_pose(const std::optional<ClipAnimation>& animation, std::int64_t first,
                                       std::int64_t end, const PoseBox& box, const Ready& ready, double f, double fps) {
    if (!animation) return std::nullopt;
    const ClipAnimation& a = *animation;
    const auto s = static_cast<double>(first), e = static_cast<double>(end);
    const std::int64_t frames = std::max<std::int64_t>(end - first, 0);
    if (a.combo) {
        const double c = std::max(std::min(round_half(fps * a.combo->length), static_cast<double>(frames)), 1.0);
        // Adding 0.5 samples the middle of a frame: over 10 frames t runs from 0.05 to 0.95. A
        // combo excludes the other parts, even after its own window has passed.
        if (s <= f && f < s + c && accepted(ready, a.combo->id)) return pose(a.combo->id, box, (f - s + 0.5) / c);
        return std::nullopt;
    }
    const auto [in_frames, out_frames] = in_out_frames(a, frames, fps);
    const auto I = static_cast<double>(in_frames), O = static_cast<double>(out_frames);
    std::optional<ClipPose> result;
    if (a.in && s <= f && f < s + I) {
        if (accepted(ready, a.in->id)) result = pose(a.in->id, box, (f - s + 0.5) / I);
    } else if (a.out && O > 0 && e - O <= f && f < e && accepted(ready, a.out->id)) {
        // An exit plays its entrance backwards; the two zooms trade formulas so that "Zoom out" shrinks as it leaves.
        std::string_view id = a.out->id;
        if (id == "zoom-out") {
            id = "zoom-in";
        } else if (id == "zoom-in") {
            id = "zoom-out";
        }
        // Progress counts down: over 10 frames the first exit frame has t = 0.95, the last 0.05.
        result = pose(id, box, (e - f - 0.5) / O);
    }
    if (a.loop && s <= f && f < e && accepted(ready, a.loop->id)) {
        // Seconds since the entrance ended. It is negative during the entrance, which holds the
        // loop back; during an exit the loop keeps running.
        const double h = (f - s - I + 0.5) / fps;
        if (h > 0) {
            // One cycle lasts 2 s at speed 1 and 1 s at speed 2. With a 2 s period, h = 2.5 gives
            // phase 0.25.
            const double period = 2 / a.loop->speed;
            if (auto looped = pose(a.loop->id, box, std::fmod(h, period) / period)) {
                // The loop grows to full strength over 0.2 s, so it does not start with a jump
                // after the entrance.
                const ClipPose w = weighted(*looped, std::min(h / 0.2, 1.0));
                result = result ? compose_pose(*result, w) : w;
            }
        }
    }
    return result;
}

}  // namespace kavro_core::animation
