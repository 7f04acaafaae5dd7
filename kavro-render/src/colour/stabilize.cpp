/*
 * Smooths a shaky camera path and gives the correction that moves each frame onto the smoothed
 * one. pack_path stores the measured motions as a flat list of numbers. correction_at asks made
 * for the corrections of the whole path and picks the one for a time. made keeps the latest
 * results in a shared memo under a mutex and calls compute on a miss, which sums the motions into
 * positions and runs smooth over them.
 */
#include "kavro_render/colour/stabilize.h"

#include "kavro_core/frame_grid.h"
#include "kavro_core/hash.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace kavro_render::colour::stabilize {
namespace {

constexpr std::size_t KEPT = 8;

// Rounds to four decimals. Adding 0.0 rules out a negative zero, whose different bits would change
// the hash in key_of.
double q(double v) { return std::floor(v * 10'000 + 0.5) / 10'000 + 0.0; }

// Hashes the exact bits of the settings. Every value that compute reads must go in here, or made
// would return a result for other settings.
std::uint64_t key_of(const Stabilize& s) {
    std::string bytes;
    bytes.reserve((5 + s.path.m.size()) * 8);
    const auto put = [&bytes](double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        char raw[8];
        std::memcpy(raw, &bits, 8);
        bytes.append(raw, 8);
    };
    for (const double v : {s.strength, s.path.fps, s.path.t0, s.path.w, s.path.h}) put(v);
    for (const double v : s.path.m) put(v);
    return kavro_core::hash::siphash13(bytes);
}

struct Memo {
    std::mutex lock;
    std::deque<std::pair<std::uint64_t, std::shared_ptr<const Made>>> entries;
};

Memo& memo() {
    static Memo m;
    return m;
}

Made compute(const Stabilize& s) {
    const std::size_t n = s.path.m.size() / 4;
    Made out;
    if (s.strength <= 0 || n < 2) {
        // n motions join n + 1 frames, so there is one correction more than there are motions.
        out.corrections.assign(n + 1, Correction{});
        return out;
    }
    std::array<std::vector<double>, 4> paths;
    for (auto& p : paths) {
        p.reserve(n + 1);
        p.push_back(0);
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Running sums turn motions between frames into positions; scale can be summed too,
        // because pack_path stores its logarithm.
        for (std::size_t k = 0; k < 4; ++k) paths[k].push_back(paths[k].back() + s.path.m[i * 4 + k]);
    }
    // Strength is a percentage of one second in frames: 50 at 30 fps gives a sigma of 15 frames.
    const double sigma = std::min(s.strength, 100.0) / 100 * s.path.fps;
    std::array<std::vector<double>, 4> smoothed;
    for (std::size_t k = 0; k < 4; ++k) smoothed[k] = smooth(paths[k], sigma);
    out.corrections.reserve(n + 1);
    const double k_ratio = std::max(s.path.w / s.path.h, s.path.h / s.path.w);
    double zoom = 1;
    for (std::size_t i = 0; i <= n; ++i) {
        // Shifts become fractions of the frame's size, and exp turns the difference of log scales
        // back into a factor.
        const Correction c{(smoothed[0][i] - paths[0][i]) / s.path.w, (smoothed[1][i] - paths[1][i]) / s.path.h,
                           smoothed[2][i] - paths[2][i], std::exp(smoothed[3][i] - paths[3][i])};
        out.corrections.push_back(c);
        // The enlargement that still covers the frame after turning, shifting and shrinking. With
        // no turn, a scale of 1 and a dx of 0.05, it is 2 * 0.05 + 1 = 1.1.
        const double need = (std::cos(c.angle) + k_ratio * std::sin(std::abs(c.angle))) *
                            (2 * std::max(std::abs(c.dx), std::abs(c.dy)) + 1) / std::min(c.scale, 1.0);
        zoom = std::max(zoom, need);
    }
    // One zoom serves the whole path, so the picture does not pulse. Above the cap of 1.5, the
    // corrections stay as they are.
    out.zoom = std::min(zoom, 1.5);
    return out;
}

}  // namespace

StabilizePath pack_path(std::span<const motion::Motion> motions, double fps, double t0, double width, double height) {
    StabilizePath p;
    p.fps = fps;
    p.t0 = q(t0);
    p.w = width;
    p.h = height;
    p.m.reserve(motions.size() * 4);
    for (const motion::Motion& m : motions) {
        p.m.push_back(q(m.dx));
        p.m.push_back(q(m.dy));
        p.m.push_back(q(m.angle));
        // A scale of 0 or less has no logarithm and is stored as 0, meaning no change of scale.
        p.m.push_back(m.scale > 0 ? q(std::log(m.scale)) : 0.0);
    }
    return p;
}

std::vector<double> smooth(std::span<const double> values, double sigma) {
    const auto n = static_cast<std::ptrdiff_t>(values.size());
    if (n == 0) return {};
    // Three sigmas hold nearly all of the Gaussian's weight.
    const auto radius = static_cast<std::ptrdiff_t>(std::max(std::ceil(3 * sigma), 1.0));
    std::vector<double> weights;
    weights.reserve(static_cast<std::size_t>(2 * radius + 1));
    double total = 0;
    for (std::ptrdiff_t k = -radius; k <= radius; ++k) {
        // Without a positive sigma only the centre counts, so the values come back unchanged.
        const double w = sigma > 0 ? std::exp(-static_cast<double>(k * k) / (2 * sigma * sigma)) : (k == 0 ? 1 : 0);
        weights.push_back(w);
        total += w;
    }
    const auto at = [&](std::ptrdiff_t j) {
        // Past the ends the path is mirrored through its end point, which continues its slope: 0,
        // 1, 2 goes on with -1 before and 3 after. Repeating the end value would bend a steady pan
        // there. Indices further out stop at the opposite end.
        if (j < 0) return 2 * values[0] - values[static_cast<std::size_t>(std::min(-j, n - 1))];
        if (j >= n) {
            return 2 * values[static_cast<std::size_t>(n - 1)] -
                   values[static_cast<std::size_t>(std::max<std::ptrdiff_t>(2 * (n - 1) - j, 0))];
        }
        return values[static_cast<std::size_t>(j)];
    };
    std::vector<double> out(values.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double sum = 0;
        for (std::ptrdiff_t k = -radius; k <= radius; ++k)
            sum += weights[static_cast<std::size_t>(k + radius)] * at(i + k);
        // Dividing by the total makes the weights sum to 1.
        out[static_cast<std::size_t>(i)] = sum / total;
    }
    return out;
}

std::shared_ptr<const Made> made(const Stabilize& settings) {
    const std::uint64_t key = key_of(settings);
    Memo& m = memo();
    {
        const std::lock_guard hold(m.lock);
        for (const auto& [k, v] : m.entries) {
            if (k == key) return v;
        }
    }
    // Computed without the lock, so other paths need not wait. Two threads may compute the same
    // one and both add it; lookups then find the older entry.
    auto computed = std::make_shared<const Made>(compute(settings));
    const std::lock_guard hold(m.lock);
    m.entries.emplace_back(key, computed);
    // Drops the oldest entry, whether or not it was used lately; callers still holding it keep it
    // alive through their shared_ptr.
    if (m.entries.size() > KEPT) m.entries.pop_front();
    return computed;
}

Correction correction_at(const Stabilize& settings, double t) {
    const auto all = made(settings);
    if (all->corrections.empty()) return {};
    const double index = kavro_core::frame_grid::shown(t - settings.path.t0, settings.path.fps);
    const double last = static_cast<double>(all->corrections.size() - 1);
    // Clamped before the cast, so an index outside the path takes the first or last correction,
    // and one that is not finite takes the first.
    return all->corrections[static_cast<std::size_t>(std::clamp(std::isfinite(index) ? index : 0.0, 0.0, last))];
}

}  // namespace kavro_render::colour::stabilize
