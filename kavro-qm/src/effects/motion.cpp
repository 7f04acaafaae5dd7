/*
 * Computes camera-like moves as poses and turns a pose into the matrix that samples the picture. A
 * motion name is offered to four families in turn (shakes, swings, zooms, turns), and the first
 * pose that differs from the identity is the answer. The families keep no state: a pose follows
 * from the name, the times and the parameters, so frames can be computed in any order. Looping
 * moves read the time t, while one-off moves read the progress p, or p times the duration d where
 * they need elapsed seconds.
 */
#include "kavro_qm/effects/motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kavro_qm/effects/registry.h"

namespace kavro_qm::effects::motion {

namespace {

constexpr double PI = std::numbers::pi;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Flooring keeps the result in 0..1 for negative input too: -0.25 gives 0.75.
double frac(double v) { return v - std::floor(v); }
// Slow at both ends and fast in the middle, for v in 0..1: 0.25 gives 0.0625, 0.5 gives 0.5 and
// 0.75 gives 0.9375.
double ease(double v) { return v < 0.5 ? 4 * v * v * v : 1 - std::pow(2 - 2 * v, 3) / 2; }
// NaN is tested apart because std::max(f, least) returns its first argument when the comparison
// fails, which would let NaN through.
double floor_of(double f, double least) { return std::isnan(f) ? least : std::max(f, least); }

// The three channels use the noise seeds m.seed + 1, + 2 and + 3, so they do not move in step, and
// rotation runs at 0.8 of the rate. The octave count n sets how rough the path is; mx, my and r
// weigh the channels against each other.
Pose shake(const MotionParams& m, int n, double t, double amp, double r, double mx, double my) {
    const double h = t * floor_of(m.frequency, 0.05);
    Pose p;
    p.x = m.amount * amp * fbm1(n, m.seed + 1, h) * mx;
    p.y = m.amount * amp * fbm1(n, m.seed + 2, h) * my;
    p.rotation = m.amount * amp * fbm1(n, m.seed + 3, 0.8 * h) * r;
    return p;
}

// Works on its own copy, so a motion can fix or raise the frequency without touching the caller's
// parameters.
MotionParams at_frequency(MotionParams m, double f) {
    m.frequency = f;
    return m;
}

// The jolt restarts every 1.25 seconds, when 0.8 * t passes a whole number. Within a cycle k falls
// from 1 to about 0.007, and it scales offset, rotation and zoom alike, so they die away together.
Pose decaying_shake(const MotionParams& m, double t) {
    const double h = t * floor_of(m.frequency, 8), k = std::exp(-5 * frac(0.8 * t)), s = 0.06 * m.amount * k;
    Pose p;
    p.x = s * fbm1(2, m.seed + 1, h);
    p.y = s * fbm1(2, m.seed + 2, h);
    p.scale = 1 + 0.04 * m.amount * k;
    p.rotation = 0.5 * s * fbm1(2, m.seed + 3, 0.8 * h);
    return p;
}

Pose whip(double progress, double amount, double aspect, double angle_deg) {
    const double g = angle_deg * DEG;
    // The frame's extent along the direction of travel, with its height as 1: an angle of 0 gives
    // the aspect and 90 degrees gives 1. An amount of 1 therefore moves the picture by one whole
    // frame.
    const double c = std::abs(std::sin(g)) + aspect * std::abs(std::cos(g));
    // The move happens between progress 0.3 and 0.7 and is held before and after. At 0.4 the eased
    // value is ease(0.25) = 0.0625.
    const double k = ease(clamp01((progress - 0.3) / 0.4));
    Pose p;
    p.x = amount * c * std::cos(g) * k;
    p.y = amount * c * std::sin(g) * k;
    return p;
}

// A rise to 1 over `rise` seconds of elapsed time, then an exponential fall at `fall`.
double hit(double e, double rise, double fall) { return e < rise ? e / rise : std::exp(-fall * (e - rise)); }

// An unknown name falls through the chain and leaves the default pose, which evaluate_motion takes
// as a sign to ask the next family.
Pose shakes(std::string_view name, const TimeBox& b, const MotionParams& m) {
    const double t = b.t, A = m.amount, F = m.frequency, S = m.seed;
    Pose p;
    if (name == "shake") return shake(m, 3, t, 0.025, 0.6, 1, 1);
    if (name == "soft-shake") return shake(m, 3, t, 0.012, 0.4, 1, 1);
    if (name == "strong-shake") return shake(m, 3, t, 0.055, 0.8, 1, 1);
    if (name == "horizontal") return shake(m, 3, t, 0.03, 0.1, 1, 0.08);
    if (name == "vertical") return shake(m, 3, t, 0.03, 0.1, 0.08, 1);
    if (name == "impact") return decaying_shake(m, t);
    if (name == "micro") {
        const double h = t * floor_of(2 * F, 0.05), s = 0.005 * A;
        p.x = s * fbm1(2, S + 1, h), p.y = s * fbm1(2, S + 2, h), p.rotation = 0.2 * s * fbm1(2, S + 3, 0.8 * h);
    } else if (name == "handheld") {
        const double r = t * floor_of(0.25 * F, 0.05), v = t * floor_of(1.5 * F, 0.05);
        p.x = 0.018 * A * fbm1(4, S + 1, r) + 0.002 * A * fbm1(2, S + 51, v);
        p.y = 0.018 * A * fbm1(4, S + 2, r) + 0.002 * A * fbm1(2, S + 52, v);
        p.rotation = 0.45 * 0.018 * A * fbm1(4, S + 3, 0.8 * r) + 0.2 * 0.002 * A * fbm1(2, S + 53, 0.8 * v);
    } else if (name == "random") {
        // The floor holds one draw for a whole step, so the picture leaps between places instead
        // of gliding: at F = 10 a new place comes every 0.1 seconds.
        const double k = std::floor(t * floor_of(F, 0.5));
        p.x = 0.03 * A * (2 * rand({k, 1}, S) - 1), p.y = 0.03 * A * (2 * rand({k, 2}, S) - 1);
        p.rotation = 0.015 * A * (2 * rand({k, 3}, S) - 1);
    } else if (name == "beat") {
        // The pulse restarts twice a second whatever F is; the frequency sets only how fast the
        // shake inside it runs, and never below 8.
        const double h = t * floor_of(F, 8), k = std::exp(-9 * frac(2 * t)), s = 0.035 * A * k;
        p.x = s * fbm1(2, S + 1, h), p.y = s * fbm1(2, S + 2, h), p.scale = 1 + 0.04 * A * k;
        p.rotation = 0.5 * s * fbm1(2, S + 3, 0.8 * h);
    } else if (name == "bass") {
        const double k = std::exp(-10 * frac(2 * t));
        p.y = -0.008 * A * k, p.scale = 1 + 0.06 * A * k;
    } else if (name == "earthquake") {
        // The swell s is applied after the shake to offset and rotation alike, so they grow and
        // fade as one. The scale is set separately and does not follow it.
        p = shake(at_frequency(m, F * 1.6), 3, t, 0.05, 0.5, 1, 0.6);
        const double s = 0.6 + 0.4 * (0.5 + 0.5 * noise1(S + 9, 0.7 * t));
        p.x *= s, p.y *= s, p.rotation *= s, p.scale = 1.02;
    } else if (name == "tremble") {
        const double h = t * floor_of(3 * F, 0.05), s = 0.008 * A;
        p.x = s * noise1(S + 1, h), p.y = s * noise1(S + 2, h), p.rotation = 0.2 * s * noise1(S + 3, 0.8 * h);
    } else if (name == "jitter") {
        const double k = std::floor(t * floor_of(2 * F, 1));
        p.x = 0.012 * A * (2 * rand({k, 4}, S) - 1), p.y = 0.012 * A * (2 * rand({k, 5}, S) - 1);
    } else if (name == "vibrate") {
        const double g = 2 * PI * F * t;
        p.x = 0.004 * A * std::sin(3 * g), p.y = 0.003 * A * std::cos(2.3 * g);
    } else if (name == "shock") {
        // p * d is the elapsed time in seconds, so the shock dies away at the same pace in a short
        // and in a long effect. The fixed frequency of 18 replaces the caller's.
        const double k = std::exp(-4 * b.p * b.d);
        p = shake(at_frequency(m, 18), 2, t, 0.07 * k, 0.7, 1, 1);
        p.scale = 1 + 0.08 * A * k;
    } else if (name == "impact-zoom") {
        const double l = hit(b.p * b.d, 0.06, 3.5);
        p = shake(at_frequency(m, 16), 2, t, 0.03 * l, 0.5, 1, 1);
        p.scale = 1 + 0.3 * A * l;
    } else if (name == "zoom-shake") {
        p = shake(at_frequency(m, floor_of(F, 6)), 3, t, 0.02, 0.4, 1, 1);
        p.scale = 1.12 + 0.04 * A * std::sin(4 * t);
    }
    return p;
}

Pose swings(std::string_view name, const TimeBox& b, const MotionParams& m) {
    const double t = b.t, A = m.amount, F = m.frequency;
    Pose p;
    if (name == "wobble") {
        // Width and height change by opposite amounts, so the area stays almost the same: u = 0.02
        // gives 1.02 * 0.98 = 0.9996.
        const double g = PI * F * t, u = 0.02 * A * std::sin(1.3 * g);
        p.rotation = 0.035 * A * std::sin(g), p.scale_x = 1 + u, p.scale_y = 1 - u;
    } else if (name == "swing") {
        // The offset follows a circle of radius 0.5 while the picture turns by the same angle l,
        // as if it hung from a point half a frame height away.
        const double l = 0.06 * A * std::sin(2 * PI * F * 0.3 * t);
        p.x = 0.5 * std::sin(l), p.y = 0.5 - 0.5 * std::cos(l), p.scale = 1.04, p.rotation = l;
    } else if (name == "sway") {
        const double g = 2 * PI * F * 0.15 * t;
        p.x = 0.02 * A * std::sin(g), p.scale = 1.03, p.rotation = 0.012 * A * std::sin(g + 0.6);
    } else if (name == "bounce") {
        // f is the place within one bounce, and w is a parabola that is 0 at both ends and 1 in
        // the middle. The squash l is the reverse, so it is greatest at the turning point: f =
        // 0.25 gives w = 0.75 and l = 0.005 * A.
        const double f = frac(0.5 * F * t), w = 4 * f * (1 - f), l = 0.02 * A * (1 - w);
        p.y = 0.04 * A * w, p.scale = 1.04, p.scale_x = 1 + l, p.scale_y = 1 - l;
    } else if (name == "float") {
        p.y = 0.015 * A * std::sin(0.25 * 2 * PI * t), p.rotation = 0.01 * A * std::sin(0.17 * 2 * PI * t);
        p.tilt_x = 0.06 * A * std::sin(1.1 * t), p.tilt_y = 0.08 * A * std::cos(0.9 * t);
    } else if (name == "whip-left") {
        p = whip(b.p, A, m.aspect, 180);
    } else if (name == "whip-right") {
        p = whip(b.p, A, m.aspect, 0);
    } else if (name == "whip-up") {
        p = whip(b.p, A, m.aspect, 90);
    } else if (name == "whip-down") {
        p = whip(b.p, A, m.aspect, 270);
    } else if (name == "squash") {
        const double l = 0.08 * A * std::sin(PI * F * t);
        p.scale = 1.08, p.scale_x = 1 + l, p.scale_y = 1 - l;
    } else if (name == "stretch") {
        // The half sine is 0 at progress 0 and at 1, so the shape starts and ends undistorted.
        const double h = std::sin(PI * b.p);
        p.scale = 1.05, p.scale_x = 1 - 0.1 * A * h, p.scale_y = 1 + 0.35 * A * h;
    } else if (name == "squeeze") {
        const double h = std::sin(PI * b.p);
        p.scale = 1.05, p.scale_x = 1 + 0.35 * A * h, p.scale_y = 1 - 0.12 * A * h;
    }
    return p;
}

Pose zooms(std::string_view name, const TimeBox& b, const MotionParams& m) {
    const double t = b.t, A = m.amount, F = m.frequency, pr = b.p;
    Pose p;
    if (name == "zoom-in") p.scale = 1 + 0.35 * A * ease(pr);
    if (name == "zoom-out") p.scale = 1 + 0.35 * A * (1 - ease(pr));
    // 2.5 * pr reaches 1 at progress 0.4, where the zoom is complete and then holds. At 0.2 it has
    // covered 1 - 0.5^3 = 0.875 of the way.
    if (name == "fast-zoom-in") p.scale = 1 + 0.5 * A * (1 - std::pow(1 - clamp01(2.5 * pr), 3));
    if (name == "fast-zoom-out") p.scale = 1 + 0.5 * A * std::pow(1 - clamp01(2.5 * pr), 3);
    if (name == "smooth-zoom") p.scale = 1 + 0.2 * A * (0.5 - 0.5 * std::cos(PI * pr));
    if (name == "mini-zoom") p.scale = 1 + 0.08 * A * ease(pr);
    if (name == "push-in") p.scale = 1 + 0.25 * A * pr;
    if (name == "pull-out") p.scale = 1 + 0.25 * A * (1 - pr);
    if (name == "push-pull") p.scale = 1 + 0.25 * A * std::sin(PI * pr);
    if (name == "pulse-zoom") p.scale = 1 + 0.08 * A * std::exp(-6 * frac(0.5 * F * t));
    if (name == "punch") p.scale = 1 + 0.18 * A * hit(pr * b.d, 0.08, 6);
    if (name == "crash-zoom") {
        // The zoom shoots past its goal and settles. With A = 1 it climbs to 1.648 at progress
        // 0.25, then eases back to 1.6 by 0.45; both branches meet at 1.08, so there is no jump.
        const double l = clamp01(4 * pr), w = 1 - clamp01((pr - 0.25) / 0.2);
        p.scale = 1 + 0.6 * A * (l < 1 ? 1.08 * l * l * l : 1.08 - 0.08 * (1 - w * w * w));
    }
    if (name == "snap-zoom") {
        // Three stages, each opening with a kick of 0.05 that fades. With A = 1 the scale leaps to
        // 1.23 at progress 0.33 and sinks towards 1.18. Multiplying by the duration makes the fade
        // run in seconds.
        const double stage = pr < 0.33 ? 0 : pr < 0.66 ? 1 : 2, start = stage == 0 ? 0 : stage == 1 ? 0.33 : 0.66;
        p.scale = 1 + A * (0.18 * stage + 0.05 * std::exp(-14 * b.d * (pr - start)));
    }
    if (name == "dolly-in") {
        const double c = ease(pr);
        p.scale = 1 + 0.22 * A * c, p.tilt_x = -0.05 * A * c;
    }
    if (name == "dolly-out") {
        const double c = ease(pr);
        p.scale = 1.22 - 0.22 * A * c, p.tilt_x = -0.05 * A * (1 - c);
    }
    return p;
}

Pose turns(std::string_view name, const TimeBox& b, const MotionParams& m) {
    const double t = b.t, A = m.amount, F = m.frequency, pr = b.p;
    Pose p;
    if (name == "spin") p.rotation = -0.2 * PI * A * F * t, p.scale = 1.25;
    if (name == "spin-ccw") p.rotation = 0.2 * PI * A * F * t, p.scale = 1.25;
    if (name == "rotate") {
        // An angle of 0 stands for a full turn, so the motion never rests for want of an angle.
        p.rotation = ease(pr) * (m.angle == 0 ? 360 : m.angle) * DEG;
        p.scale = 1 + 0.75 * A * std::sin(PI * pr);
    }
    if (name == "flip-h" || name == "flip-v") {
        // The half turn runs from progress 0.2 to 0.8 and then stays at pi. At 0.5 the tilt is pi
        // / 2 and the scale is at its smallest, 0.85.
        const double g = PI * ease(clamp01((pr - 0.2) / 0.6));
        p.scale = 1 - 0.15 * std::sin(g);
        (name == "flip-h" ? p.tilt_y : p.tilt_x) = g;
    }
    if (name == "tilt") {
        const double g = 2 * PI * F * t;
        p.scale = 0.92, p.tilt_x = 0.22 * A * std::sin(0.12 * g), p.tilt_y = 0.3 * A * std::cos(0.09 * g);
    }
    if (name == "rotate-3d") p.scale = 0.85, p.tilt_y = 0.6 * A * std::sin(2 * PI * F * 0.1 * t);
    if (name == "perspective-drift") {
        p.y = 0.02, p.scale = 1.05;
        p.tilt_x = 0.18 * A + 0.05 * std::sin(0.6 * t), p.tilt_y = 0.25 * A * std::sin(0.45 * t);
    }
    if (name == "push-3d") {
        const double c = ease(pr);
        p.scale = 0.75 + 0.35 * A * c, p.tilt_x = 0.35 * A * (1 - c);
    }
    if (name == "pull-3d") {
        const double c = 0.35 * A * ease(pr);
        p.scale = 1.1 - c, p.tilt_x = c;
    }
    if (name == "fold") p.tilt_x = -1.3 * A * std::pow(clamp01((pr - 0.25) / 0.6), 3);
    if (name == "float-frame") {
        p.y = 0.012 * A * std::sin(1.3 * t), p.scale = 0.78;
        p.tilt_x = 0.12 + 0.06 * A * std::sin(0.9 * t), p.tilt_y = 0.18 * A * std::sin(0.7 * t);
    }
    return p;
}

}  // namespace

// A known motion may itself be the identity for a while, such as a whip before progress 0.3. The
// loop then asks the other families, which do not know the name, and still ends at the identity. A
// new name must therefore belong to one family alone.
Pose evaluate_motion(std::string_view name, const TimeBox& time, const MotionParams& params) {
    // Each family answers the identity for names it does not know; at most one family knows a name.
    constexpr Pose identity{};
    for (auto family : {shakes, swings, zooms, turns}) {
        const Pose p = family(name, time, params);
        if (!(p == identity)) return p;
    }
    return identity;
}

// Builds the forward transform and returns its inverse, because sampling asks which source place
// lands on a given output place. The picture is scaled, turned in its plane, tilted about x, then
// about y, and last moved.
std::array<float, 9> sampling_matrix(const Pose& pose, double zoom) {
    const double s = zoom * pose.scale, c = std::cos(pose.rotation), sn = std::sin(pose.rotation);
    const double a11 = c * s * pose.scale_x, a12 = -sn * s * pose.scale_y;
    const double a21 = sn * s * pose.scale_x, a22 = c * s * pose.scale_y;
    const double ctx = std::cos(pose.tilt_x), stx = std::sin(pose.tilt_x);
    const double cty = std::cos(pose.tilt_y), sty = std::sin(pose.tilt_y);
    const double xx = a11 * cty + a21 * stx * sty, xy = a12 * cty + a22 * stx * sty;
    const double yx = a21 * ctx, yy = a22 * ctx;
    const double zx = -a11 * sty + a21 * stx * cty, zy = -a12 * sty + a22 * stx * cty;
    // Rows of the forward matrix on (x, y, 1): x' + ox w, y' + oy w, w = 1 + z' / 2.
    const double wx = zx / 2, wy = zy / 2, w1 = 1;
    // The offset is multiplied by w so that the later division by w gives x' / w + ox: the move
    // stays the same however strongly the picture is tilted.
    const double f[3][3] = {{xx + pose.x * wx, xy + pose.x * wy, pose.x * w1},
                            {yx + pose.y * wx, yy + pose.y * wy, pose.y * w1},
                            {wx, wy, w1}};
    const double det = f[0][0] * (f[1][1] * f[2][2] - f[1][2] * f[2][1]) -
                       f[0][1] * (f[1][0] * f[2][2] - f[1][2] * f[2][0]) +
                       f[0][2] * (f[1][0] * f[2][1] - f[1][1] * f[2][0]);
    // A scale of 0 or a picture seen edge-on has no inverse, and the identity is returned instead.
    // The negated comparison also catches a NaN determinant, which a plain less-than test would
    // miss.
    if (!(std::abs(det) >= 1e-12)) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double inv[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            // The cofactor of f[k][r], divided by the determinant: the adjugate is the cofactors transposed.
            const int r1 = (k + 1) % 3, r2 = (k + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            // Taking the rows and columns cyclically builds the cofactor's sign in, so no
            // alternating factor is needed: for r = 0, k = 1 this is f21 * f02 - f22 * f01,
            // already negated.
            inv[r][k] = (f[r1][c1] * f[r2][c2] - f[r1][c2] * f[r2][c1]) / det;
        }
    }
    std::array<float, 9> out{};
    for (int col = 0; col < 3; ++col) {
        // Stored column by column, the order of a GLSL mat3: inv[0][2] lands in out[6].
        for (int row = 0; row < 3; ++row) out[std::size_t(col * 3 + row)] = static_cast<float>(inv[row][col]);
    }
    return out;
}

}  // namespace kavro_qm::effects::motion
