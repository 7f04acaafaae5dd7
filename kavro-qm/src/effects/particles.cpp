/*
 * Places particles for one moment and sorts them into screen tiles. Positions are worked out
 * directly from index, seed and time, not by stepping a simulation, so any frame can be computed
 * alone and repeats exactly. generate_particles fills fixed-size slots, with the emitter choosing
 * the path and bursting handling bursts and fireworks; particle_tiles then reads such slots and
 * lists, for each tile, the particles that may touch it. Coordinates are centred on the frame,
 * with y upwards and the frame height as 1.
 */
#include "kavro_qm/effects/particles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "kavro_qm/effects/registry.h"

namespace kavro_qm::effects::particles {

namespace {

constexpr double TAU = 2 * std::numbers::pi;

using Rgb = std::array<double, 3>;

// Full-brightness HSV, with hue in turns from 0 to 1. Hue 0 with s = 0.75 gives (1, 0.25, 0.25):
// channel 5 is left at 1 while the other two lose all of s.
Rgb hsv(double h, double s) {
    auto channel = [&](double n) {
        const double k = std::fmod(6 * h + n, 6.0);
        return 1 - s * std::clamp(std::min(k, 4 - k), 0.0, 1.0);
    };
    return {channel(5), channel(3), channel(1)};
}

// A list that is too short reads as 0 in the places it lacks.
Rgb first3(const std::vector<double>& c) {
    return {c.size() > 0 ? c[0] : 0, c.size() > 1 ? c[1] : 0, c.size() > 2 ? c[2] : 0};
}

// c41 and c42 are draws tied to the particle, so its colour does not change over time. An unknown
// mode gives the first colour.
Rgb colour_of(const ParticleOptions& o, double c41, double c42) {
    const std::string_view m = o.color_mode;
    if (m == "two") {
        const Rgb a = first3(o.color1), b = first3(o.color2);
        return {a[0] + (b[0] - a[0]) * c41, a[1] + (b[1] - a[1]) * c41, a[2] + (b[2] - a[2]) * c41};
    }
    if (m == "rainbow") return hsv(c41, 0.75);
    if (m == "gold") {
        static constexpr std::array<Rgb, 4> GOLD{
            {{1, 0.84, 0.42}, {1, 0.71, 0.18}, {1, 0.95, 0.77}, {0.93, 0.66, 0.25}}};
        // The clamp keeps a draw of exactly 1 inside the table. A draw of 0.6 gives floor(2.4) =
        // 2, the third entry.
        return GOLD[std::size_t(std::clamp(std::floor(4 * c41), 0.0, 3.0))];
    }
    if (m == "warm") return hsv(0.01 + 0.12 * c41, 0.65 + 0.3 * c42);
    if (m == "cool") return hsv(0.5 + 0.2 * c41, 0.45 + 0.3 * c42);
    if (m == "pastel") return hsv(c41, 0.32);
    if (m == "party") {
        static constexpr std::array<double, 7> HUES{0, 0.08, 0.15, 0.33, 0.55, 0.78, 0.9};
        return hsv(HUES[std::size_t(std::clamp(std::floor(7 * c41), 0.0, 6.0))], 0.85);
    }
    if (m == "fire") return {1, 0.25 + 0.6 * c41, 0.05 * c41};
    return first3(o.color1);
}

// A remainder that keeps the sign of the dividend, brought into 0..span.
double wrap(double v, double span) { return std::fmod(std::fmod(v + span / 2, span) + span, span) - span / 2; }

struct Particle {
    double x = 0, y = 0, size = 0, rot = 0, alpha = 0, stretch = 1;
};

// The moving burst, firework or fountain particle of index i.
void bursting(const ParticleOptions& o, double i, double seed, double t, double pv, Particle& p) {
    const bool fireworks = o.emitter == "fireworks";
    // Fireworks split the particles into three groups by index, a third of a cycle apart, so the
    // explosions do not all start together.
    const double b = fireworks ? std::fmod(i, 3.0) : 0, g = fireworks ? 3 : 1;
    const double span = std::max(fireworks ? 1.25 * o.life : o.life, 0.2);
    // k numbers the cycle and a is the age within it, from 0 to 1. For fireworks with a life of 2
    // the span is 2.5; group 1 at t = 2 has u = 1/3 + 0.8 = 1.133, so k = 1 and a = 0.133.
    const double u = (b / g * span + t) / span, k = std::floor(u), a = u - k;
    double cx = o.cx, cy = o.cy, dir = 0;
    if (fireworks) {
        // The centre is drawn by group and cycle, so a group bursts from one point and moves
        // elsewhere next time. The direction is drawn by particle.
        cx = o.aspect * (rand({b, k, 12}, seed) - 0.5) * 0.7, cy = 0.05 + 0.3 * rand({b, k, 13}, seed);
        dir = TAU * rand({i, k, 14}, seed);
    } else {
        dir = o.angle_deg * DEG + (rand({i, k, 14}, seed) - 0.5) * o.spread_deg * DEG;
    }
    const double dist = pv * span * (0.35 + 0.65 * rand({i, k, 15}, seed)), te = span * a;
    const double e = 1 - std::pow(1 - a, 3);
    p.x = cx + e * dist * std::cos(dir);
    p.y = cy + e * dist * std::sin(dir) - 0.5 * o.gravity * te * te;
    if (o.stretch > 0) {
        // The velocity is the derivative of the position above: 1 - (1 - a)^3 gives 3 (1 - a)^2 /
        // span, and gravity gives -g * te. A change to the path must be made here too, or streaks
        // will point off course.
        const double vx = 3 * dist * std::cos(dir) * (1 - a) * (1 - a) / span;
        const double vy = 3 * dist * std::sin(dir) * (1 - a) * (1 - a) / span - o.gravity * te;
        p.rot = std::atan2(vy, vx);
        p.stretch = 1 + o.stretch * std::min(6.0, 0.15 * std::hypot(vx, vy) / std::max(o.size, 0.01));
    }
    // Alpha and size are multiplied, not set, so the caller must fill them in first. The short
    // ramp below age 0.04 hides the pop of a new cycle.
    p.alpha *= std::max(0.0, 1 - std::pow(a, 1.6));
    if (a < 0.04) p.alpha *= a / 0.04;
    p.size *= 1 - 0.5 * a;
}

}  // namespace

std::vector<float> generate_particles(const ParticleOptions& o, double seed, double t) {
    // Slots past the count stay zero, and their size of 0 makes particle_tiles skip them.
    std::vector<float> out(MAX_PARTICLES * SLOT, 0.0f);
    const double rounded = std::floor(o.count + 0.5);
    const auto n =
        std::isfinite(rounded) ? static_cast<std::size_t>(std::clamp(rounded, 0.0, double(MAX_PARTICLES))) : 0;
    // The area is wider than the frame by m on each side, so a wrapped particle jumps out of
    // sight. With a size of 0.05, m is 0.15 and h is 1.3: the jump comes at 0.65, beyond the edge
    // at 0.5.
    const double m = 2 * o.size + 0.05, w = o.aspect + 2 * m, h = 1 + 2 * m;
    const double theta0 = o.angle_deg * DEG, spin = TAU * o.spin * t, count = double(std::max<std::size_t>(n, 1));
    const double hw = o.aspect / 2 - 0.04, perimeter = 2 * (o.aspect + 1), life = std::max(o.life, 0.3);
    for (std::size_t index = 0; index < n; ++index) {
        const double i = double(index);
        auto r = [&](double k) { return rand({i, k}, seed); };
        // One depth factor scales size, alpha and speed together, so particles with a small nf
        // look farther off: smaller, fainter and slower.
        const double nf = 1 - o.depth * r(1);
        Particle p;
        p.size = o.size * (1 - o.size_var * r(2)) * (0.45 + 0.55 * nf);
        const double phase = TAU * r(3);
        p.rot = TAU * r(4) + (r(5) > 0.5 ? spin : -spin) * (0.6 + 0.8 * r(6));
        p.alpha = 0.55 + 0.45 * nf;
        double pv = o.speed * (0.6 + 0.8 * r(8)) * (0.4 + 0.6 * nf);
        const std::string_view e = o.emitter;
        if (e == "burst" || e == "fireworks") {
            bursting(o, i, seed, t, pv, p);
        } else if (e == "orbit") {
            const double radius = 0.18 + 0.3 * r(19), s = r(20) > 0.25 ? 1 : -1;
            // Dividing by the radius makes small orbits turn faster. The alpha below swings with
            // the same angle, which suggests a front and a back to the ring.
            const double psi = phase + s * o.speed * t * 1.2 / radius;
            p.alpha *= 0.55 + 0.45 * std::sin(psi);
            p.x = o.cx + 1.4 * radius * std::cos(psi);
            p.y = o.cy + 0.55 * radius * std::sin(psi) + o.sway * std::sin(1.3 * t + phase);
        } else if (e == "float" || e == "twinkle") {
            if (e == "twinkle") pv *= 0.15;
            const double dir = TAU * r(9);
            p.x = wrap(w * (r(10) - 0.5) + pv * t * std::cos(dir) + o.sway * std::sin(0.7 * t + phase), w);
            p.y = wrap(h * (r(11) - 0.5) + pv * t * std::sin(dir) + o.sway * std::cos(0.6 * t + phase), h);
        } else if (e == "spiral") {
            // f is the way from centre to rim. The alpha is 0 at both ends, so the return from 1
            // to 0 is not seen. At t = 0, particle 5 of 20 has f = 0.25 and a radius of 0.155.
            const double f = std::fmod(i / count + t * std::max(o.speed, 0.02) * 0.35, 1.0);
            const double psi = 2.39996 * i + spin + 4 * f, rho = 0.62 * f;
            p.alpha *= std::sin(std::numbers::pi * f);
            p.size *= f + 0.4;
            p.x = o.cx + rho * std::cos(psi), p.y = o.cy + rho * std::sin(psi);
        } else if (e == "border") {
            // The distance along the frame's outline, with particles evenly spaced. The second
            // remainder brings a negative speed back into range. The path runs right along the
            // top, down, left along the bottom and up: with an aspect of 2, s = 2.5 is halfway
            // down the right side.
            const double s =
                std::fmod(std::fmod(o.speed * t + (i + 0.5) / count * perimeter, perimeter) + perimeter, perimeter);
            if (s < o.aspect) {
                p.x = s / o.aspect * 2 * hw - hw, p.y = 0.46;
            } else if (s < o.aspect + 1) {
                p.x = hw, p.y = 0.46 - 0.92 * (s - o.aspect);
            } else if (s < 2 * o.aspect + 1) {
                p.x = hw - 2 * hw * (s - o.aspect - 1) / o.aspect, p.y = -0.46;
            } else {
                p.x = -hw, p.y = 0.92 * (s - 2 * o.aspect - 1) - 0.46;
            }
        } else if (e == "fountain") {
            // Each particle starts at its own offset within the life. Direction and speed are
            // drawn again for each cycle k, so it does not repeat one arc.
            const double u = t + life * r(16), k = std::floor(u / life), te = u - k * life;
            const double dir = theta0 + (rand({i, k, 17}, seed) - 0.5) * o.spread_deg * DEG;
            const double v = pv * (0.7 + 0.6 * rand({i, k, 18}, seed));
            p.alpha *= std::max(1 - te / life, 0.0);
            p.x = o.cx + te * v * std::cos(dir), p.y = o.cy + te * v * std::sin(dir) - 0.5 * o.gravity * te * te;
        } else {
            // Any other emitter name drifts along the given angle within the spread, wrapping at
            // the widened edges.
            const double dir = theta0 + (r(7) - 0.5) * o.spread_deg * DEG;
            if (o.stretch > 0) p.rot = dir, p.stretch = o.stretch + 1;
            p.x = wrap(w * (r(21) - 0.5) + pv * t * std::cos(dir) + o.sway * std::sin(phase + t * (r(22) + 0.8)), w);
            p.y = wrap(h * (r(23) - 0.5) + pv * t * std::sin(dir), h);
        }
        if (o.twinkle > 0) p.alpha *= 1 - o.twinkle * (0.5 + 0.5 * std::sin(phase + t * (2 + 5 * r(24))));
        const Rgb c = colour_of(o, r(41), r(42));
        // NaN and negative sizes become 0, which keeps the particle from being listed in a tile.
        const double size = std::isnan(p.size) ? 0 : std::max(p.size, 0.0);
        // This order is a contract with particle_tiles, which reads x, y, size, alpha and stretch
        // at 0, 1, 2, 7 and 8.
        const std::array<double, SLOT> slot{
            p.x, p.y, size, p.rot, c[0], c[1], c[2], std::clamp(p.alpha, 0.0, 1.0), p.stretch, r(25), 0, 0};
        for (std::size_t k = 0; k < SLOT; ++k) out[index * SLOT + k] = static_cast<float>(slot[k]);
    }
    return out;
}

// Each tile is a row of TILE_ROW four-byte texels: the first byte of the first texel counts the
// particles, and the first byte of each later texel holds an index. A row must have room for one
// more texel than the particles it may list.
std::vector<std::uint8_t> particle_tiles(const std::vector<float>& slots, double count, double glow, double aspect) {
    std::vector<std::uint8_t> tiles(std::size_t{TILE_ROW} * TILES_X * TILES_Y * 4, 0);
    for (std::size_t t = 0; t < tiles.size(); t += 4) tiles[t + 3] = 255;
    // Tile edges are widened a little: the program works in single precision.
    constexpr double PAD = 1e-3;
    const std::size_t n = std::min(slots.size() / SLOT, MAX_PARTICLES);
    for (std::size_t i = 0; i < n && double(i) < count; ++i) {
        const float* a = &slots[i * SLOT];
        if (a[7] < 0.003f || a[2] <= 0.0f) continue;
        // A size of 0.05 with stretch 1 and no glow reaches 0.05 * 4.2 = 0.21. Too small a reach
        // would cut particles off at tile borders.
        const double reach = double(a[2]) * (3.0 + 1.2 * std::max(1.0, double(a[8])) + 3.0 * glow);
        // The program's place of a pixel is ((u - 0.5) × aspect, v - 0.5) for u, v from 0 to 1.
        const double u0 = (a[0] - reach) / aspect + 0.5 - PAD, u1 = (a[0] + reach) / aspect + 0.5 + PAD;
        const double v0 = a[1] - reach + 0.5 - PAD, v1 = a[1] + reach + 0.5 + PAD;
        // An aspect of 0 makes these infinite or NaN, which must not reach the cast to an integer
        // below.
        if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1)) continue;
        if (u1 < 0 || v1 < 0 || u0 > 1 || v0 > 1) continue;
        const auto tile = [](double x, std::uint32_t tiles_n) {
            // The clamp puts places outside the frame, and x = 1 itself, into the nearest edge
            // tile.
            return static_cast<std::uint32_t>(std::clamp(std::floor(x * tiles_n), 0.0, double(tiles_n - 1)));
        };
        const std::uint32_t x0 = tile(u0, TILES_X), x1 = tile(u1, TILES_X), y0 = tile(v0, TILES_Y),
                            y1 = tile(v1, TILES_Y);
        for (std::uint32_t y = y0; y <= y1; ++y) {
            for (std::uint32_t x = x0; x <= x1; ++x) {
                std::uint8_t* row = &tiles[std::size_t(y * TILES_X + x) * TILE_ROW * 4];
                // The count is read before it grows: the first index goes to byte 4, the next to
                // byte 8. Indices stay in rising order within a tile.
                row[4 * (1 + row[0])] = static_cast<std::uint8_t>(i);
                ++row[0];
            }
        }
    }
    return tiles;
}

}  // namespace kavro_qm::effects::particles
