// Sampling a motion: the waves its loops oscillate with, and the pose of an entrance, exit or loop at a moment.
#include "kavro_text/engine/motion.h"

#include "kavro_text/layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::engine::motion {

namespace {

// Entry i must be the member for PROP_KEYS[i], since values are read by name there and written by
// index here.
constexpr std::array<double Pose::*, POSE_SIZE> FIELDS = {
    &Pose::opacity,        &Pose::x,        &Pose::y,        &Pose::scale,  &Pose::scale_x,    &Pose::scale_y,
    &Pose::rotate,         &Pose::skew_x,   &Pose::flip_x,   &Pose::flip_y, &Pose::blur,       &Pose::reveal,
    &Pose::glow,           &Pose::glitch,   &Pose::rgb,      &Pose::hue,    &Pose::brightness, &Pose::shine,
    &Pose::gradient_shift, &Pose::tracking, &Pose::scramble, &Pose::fill};

// Properties an entrance's or exit's intensity does not scale.
bool phase_scaled(std::size_t i) {
    return i != OPACITY && i != REVEAL && i != SHINE && i != GRADIENT_SHIFT && i != SCRAMBLE && i != FILL;
}

// Wraps modulo 2^32, so -1 becomes 4294967295. Converting a negative or too large double directly
// would be undefined, hence the remainder and the step through a signed 64-bit value; NaN and
// infinities give 0.
std::uint32_t to_uint32(double x) {
    if (!std::isfinite(x)) return 0;
    const double r = std::fmod(std::trunc(x), 4294967296.0);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(r < 0 ? r + 4294967296.0 : r));
}

double value_of(const PropValue& v, double r_scaled, double seed) {
    if (const auto* f = std::get_if<Fixed>(&v)) return f->value;
    const auto& r = std::get<Rand>(v);
    // The draw depends only on the unit's random number and the seed, so a unit keeps its value
    // from frame to frame.
    return r.low + (r.high - r.low) * hash01(r_scaled + 7919 * seed);
}
}  // namespace

// at() throws std::out_of_range for an index beyond the table.
double& prop(Pose& pose, std::size_t index) { return pose.*FIELDS.at(index); }
double prop(const Pose& pose, std::size_t index) { return pose.*FIELDS.at(index); }
double rest_value(std::size_t index) {
    // A default-constructed Pose defines rest, so changing a default in Pose changes what motions
    // start from, end on and scale around.
    static const Pose rest;
    return prop(rest, index);
}

double hash01(double n) { return layout::unit_hash(n); }

// One cycle per unit of x, negative x included. Saw, pulse, bounce and hop stay between 0 and 1,
// flicker between -1 and 0, and the others swing to both sides of 0.
double wave(WaveKind kind, double x, double seed) {
    const double f = x - std::floor(x);
    const double two_pi = 2 * std::numbers::pi;
    auto lattice = [](double i, std::uint32_t s) {
        // Mixes a small step number with the seed in wrapping 32-bit arithmetic, so equal steps
        // and seeds give equal values.
        const auto n = static_cast<std::uint32_t>(static_cast<std::uint32_t>(i) * 0x27D4EB2Du) ^ s;
        return hash01(static_cast<double>(n));
    };
    switch (kind) {
        case WaveKind::Sine:
            return std::sin(two_pi * f);
        case WaveKind::Triangle: {
            // The quarter shift makes the triangle start at 0 and rise like the sine: f = 0 gives
            // 0 and f = 0.25 gives 1.
            const double g = (f + 0.25) - std::floor(f + 0.25);
            return 1 - 4 * std::fabs(g - 0.5);
        }
        case WaveKind::Square:
            return f < 0.5 ? 1 : -1;
        case WaveKind::Saw:
            return f;
        case WaveKind::Pulse:
            return 0.5 - 0.5 * std::cos(two_pi * f);
        case WaveKind::Bounce:
            return std::fabs(std::sin(std::numbers::pi * f));
        case WaveKind::Hop:
            // An arch over the first 42% of the cycle, then still until the next.
            return f / 0.42 < 1 ? std::sin(std::numbers::pi * f / 0.42) : 0;
        case WaveKind::Noise: {
            const std::uint32_t s = to_uint32(std::floor(seed * 1048573));
            const double k = std::floor(8 * f), t = 8 * f - k;
            // The remainder makes point 8 the same as point 0, so the noise joins up where the
            // cycle repeats.
            const double a = lattice(std::fmod(k, 8), s), b = lattice(std::fmod(k + 1, 8), s);
            const double w = t * t * (3 - 2 * t);
            return 2 * (a + w * (b - a)) - 1;
        }
        case WaveKind::Jitter: {
            const std::uint32_t s = to_uint32(std::floor(seed * 1048573));
            return 2 * lattice(std::floor(12 * f), s) - 1;
        }
        case WaveKind::Flicker: {
            // The offset of 0.5 gives flicker another pattern than jitter has for the same seed.
            const std::uint32_t s = to_uint32(std::floor((seed + 0.5) * 1048573));
            const double u = lattice(std::floor(16 * f), s);
            return u < 0.12 ? -1 : u < 0.22 ? -0.55 : 0;
        }
        case WaveKind::Elastic:
            return std::exp(-5 * f) * std::sin(6 * std::numbers::pi * f) * (1 - f);
    }
    return 0;
}

// Tracks must be sorted by time, as phase_of leaves them; properties without a track stay at rest.
Pose sample_phase(const PhaseMotion& motion, double p, double r, double intensity) {
    Pose pose;
    const double R = std::floor(r * 1000000);
    for (const auto& [index, keys] : motion.tracks) {
        if (keys.empty()) continue;
        double v = 0;
        if (p <= keys.front().at) {
            v = value_of(keys.front().value, R, keys.front().seed);
        } else if (p >= keys.back().at) {
            v = value_of(keys.back().value, R, keys.back().seed);
        } else {
            // Finds the first key later than p. With keys at 0, 0.5 and 1 and p = 0.6, a is the
            // key at 0.5, b the one at 1, and q is 0.2.
            std::size_t k = 1;
            while (k + 1 < keys.size() && !(keys[k].at > p)) ++k;
            const auto& a = keys[k - 1];
            const auto& b = keys[k];
            double u = 1;
            if (b.at > a.at) {
                const double q = (p - a.at) / (b.at - a.at);
                // The ease belongs to the key being approached, not to the one left behind.
                u = easing::ease(b.ease ? &*b.ease : &motion.easing, q);
            }
            const double va = value_of(a.value, R, a.seed), vb = value_of(b.value, R, b.seed);
            v = va + u * (vb - va);
        }
        // Intensity scales the distance from rest: with a rest of 0, a value of 40 becomes 20 at
        // 0.5.
        if (phase_scaled(index) && intensity != 1) v = rest_value(index) + intensity * (v - rest_value(index));
        prop(pose, index) = v;
    }
    return pose;
}

Pose sample_loop(const LoopMotion& motion, std::size_t unit, double position, double r, double intensity) {
    Pose pose;
    const double R = std::floor(r * 1000000);
    for (const auto& track : motion.tracks) {
        // Sets properties apart, so that two with the same oscillator don't share amplitudes or
        // noise.
        const double h = 101.0 * static_cast<double>(track.prop) + 17;
        double s = 0;
        for (std::size_t l = 0; l < track.oscillators.size(); ++l) {
            const auto& o = track.oscillators[l];
            const double amp = value_of(o.amp, R, 5.0 * static_cast<double>(l) + h);
            // At position 1.25 with 2 cycles and a unit phase of 0.1, unit 3 stands at 2.5 + 0.3 =
            // 2.8.
            double x = position * o.cycles.value_or(1) + o.phase.value_or(0) +
                       o.unit_phase.value_or(0) * static_cast<double>(unit) + (o.random_phase ? r : 0);
            s += amp * wave(o.wave, x, r + 0.137 * static_cast<double>(l) + 0.001 * h);
        }
        const double base = track.base.value_or(rest_value(track.prop));
        // Only the swing is scaled, never the base: base 1, swing 0.1 and intensity 2 give 1.2.
        double v = track.prop == SHINE || track.prop == GRADIENT_SHIFT ? base + s : base + intensity * s;
        // A swing around full opacity would pass 1, so this property alone is clamped, after
        // intensity has been applied.
        if (track.prop == OPACITY) v = std::clamp(v, 0.0, 1.0);
        prop(pose, track.prop) = v;
    }
    return pose;
}

}  // namespace kavro_text::engine::motion
