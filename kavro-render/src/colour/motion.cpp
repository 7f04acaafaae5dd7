/*
 * Estimates how the picture moved between two greyscale frames of one byte per pixel.
 * estimate_motion lays a 4 by 6 grid of blocks over the earlier frame, and track_block searches
 * for each in the later one. fit then finds the shift, rotation and scale that explain the tracks
 * best by least squares. Tracks far from that first answer, as measured by residual, are dropped
 * and the rest fitted again. When too little can be tracked, the result is a default Motion.
 */
#include "kavro_render/colour/motion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kavro_render::colour::motion {
namespace {

constexpr int BLOCK = 12;
constexpr int REACH = 7;
constexpr int ROWS = 4;
constexpr int COLUMNS = 6;

// The sum of absolute differences between the block at (x0, y0) in `p` and the block moved by (dx, dy) in `q`.
std::uint32_t sad(const std::uint8_t* p, const std::uint8_t* q, int w, int x0, int y0, int dx, int dy) {
    std::uint32_t sum = 0;
    for (int y = 0; y < BLOCK; ++y) {
        const std::uint8_t* a = p + static_cast<std::ptrdiff_t>(y0 + y) * w + x0;
        const std::uint8_t* b = q + static_cast<std::ptrdiff_t>(y0 + y + dy) * w + x0 + dx;
        for (int x = 0; x < BLOCK; ++x) sum += static_cast<std::uint32_t>(std::abs(int(a[x]) - int(b[x])));
    }
    return sum;
}

// Whether the block has enough texture to be matched: a standard deviation of its pixels of at least 3.
bool textured(const std::uint8_t* p, int w, int x0, int y0) {
    // A flat block would match equally well in many places, so its offset would mean nothing.
    double sum = 0;
    double squares = 0;
    for (int y = 0; y < BLOCK; ++y) {
        for (int x = 0; x < BLOCK; ++x) {
            const double v = p[static_cast<std::ptrdiff_t>(y0 + y) * w + x0 + x];
            sum += v;
            squares += v * v;
        }
    }
    constexpr double N = BLOCK * BLOCK;
    const double mean = sum / N;
    const double variance = squares / N - mean * mean;
    // Rounding can push the variance of a flat block just below 0, where sqrt gives NaN.
    return std::sqrt(std::max(variance, 0.0)) >= 3;
}

// The sub-pixel offset of a minimum from its neighbours' sums, within half a pixel.
double refine(double left, double best, double right) {
    const double d = left + right - 2 * best;
    if (d <= 1e-9) return 0;
    // The vertex of the parabola through the three sums: 30, 10, 20 give d = 30 and an offset of
    // 10 / 60, about 0.17 towards the smaller neighbour on the right.
    return std::clamp((left - right) / (2 * d), -0.5, 0.5);
}

std::optional<Track> track_block(const std::uint8_t* p, const std::uint8_t* q, int w, int h, int x0, int y0) {
    if (!textured(p, w, x0, y0)) return std::nullopt;
    std::uint32_t sums[2 * REACH + 1][2 * REACH + 1];
    std::uint32_t best = UINT32_MAX;
    int bx = 0;
    int by = 0;
    for (int dy = -REACH; dy <= REACH; ++dy) {
        for (int dx = -REACH; dx <= REACH; ++dx) {
            const std::uint32_t s = sad(p, q, w, x0, y0, dx, dy);
            sums[dy + REACH][dx + REACH] = s;
            // Strictly less, so the first of several equal sums wins.
            if (s < best) {
                best = s;
                bx = dx;
                by = dy;
            }
        }
    }
    // At the edge of the search the true minimum may lie beyond it, and refine would lack a
    // neighbour in sums.
    if (std::abs(bx) == REACH || std::abs(by) == REACH) return std::nullopt;
    const auto at = [&](int dx, int dy) { return static_cast<double>(sums[dy + REACH][dx + REACH]); };
    const double ox = refine(at(bx - 1, by), best, at(bx + 1, by));
    const double oy = refine(at(bx, by - 1), best, at(bx, by + 1));
    // Positions are measured from the frame's centre, so the fitted rotation and scale turn about
    // it.
    return Track{x0 + BLOCK / 2.0 - w / 2.0, y0 + BLOCK / 2.0 - h / 2.0, bx + ox, by + oy};
}

double residual(const Track& t, const std::array<double, 4>& f) {
    const double mx = f[0] + f[2] * t.x - f[3] * t.y;
    const double my = f[1] + f[3] * t.x + f[2] * t.y;
    return std::hypot(t.dx - mx, t.dy - my);
}

}  // namespace

// The unknowns are the shift tx, ty and a = scale * cos(angle) - 1, b = scale * sin(angle), which
// keep the model linear. Column 4 of n holds the right-hand side.
std::optional<std::array<double, 4>> fit(std::span<const Track> tracks) {
    // Normal equations of the model: rows are the partial derivatives for (tx, ty, a, b).
    double n[4][5] = {};
    for (const Track& t : tracks) {
        const double gx[4] = {1, 0, t.x, -t.y};
        const double gy[4] = {0, 1, t.y, t.x};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) n[r][c] += gx[r] * gx[c] + gy[r] * gy[c];
            n[r][4] += gx[r] * t.dx + gy[r] * t.dy;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::abs(n[r][col]) > std::abs(n[pivot][col])) pivot = r;
        }
        // The tracks do not determine the model, for instance when all sit at one point.
        if (std::abs(n[pivot][col]) < 1e-9) return std::nullopt;
        if (pivot != col) std::swap(n[pivot], n[col]);
        // Clearing the column in the rows above as well leaves a diagonal matrix, so no back
        // substitution follows.
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double k = n[r][col] / n[col][col];
            for (int c = col; c < 5; ++c) n[r][c] -= k * n[col][c];
        }
    }
    return std::array<double, 4>{n[0][4] / n[0][0], n[1][4] / n[1][1], n[2][4] / n[2][2], n[3][4] / n[3][3]};
}

Motion estimate_motion(std::span<const std::uint8_t> earlier, std::span<const std::uint8_t> later, std::uint32_t width,
                       std::uint32_t height) {
    const std::size_t size = static_cast<std::size_t>(width) * height;
    if (width < LEAST_SIDE || height < LEAST_SIDE || earlier.size() < size || later.size() < size) return {};
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    std::vector<Track> tracks;
    tracks.reserve(ROWS * COLUMNS);
    for (int i = 0; i < ROWS; ++i) {
        // The offsets keep the search inside the frame: the first block starts at 9 and reaches
        // back to 2, the last starts at h - 21 and reaches h - 3. For a width of 130, x0 runs 9,
        // 29, 49, 69, 89, 109.
        const int y0 = static_cast<int>(std::floor(i * (h - 30) / 3.0 + 9.5));
        for (int k = 0; k < COLUMNS; ++k) {
            const int x0 = static_cast<int>(std::floor(k * (w - 30) / 5.0 + 9.5));
            if (auto t = track_block(earlier.data(), later.data(), w, h, x0, y0)) tracks.push_back(*t);
        }
    }
    if (tracks.size() < 3) return {};
    auto first = fit(tracks);
    if (!first) return {};
    std::vector<double> residuals;
    residuals.reserve(tracks.size());
    for (const Track& t : tracks) residuals.push_back(residual(t, *first));
    // Sorts a copy, as residuals must stay in step with tracks.
    std::vector<double> sorted = residuals;
    std::sort(sorted.begin(), sorted.end());
    // Residuals of 0.1, 0.1, 0.2 and 5 have the upper median 0.2; 2.5 times that is 0.5, so the
    // floor of 0.6 applies and only the last is dropped. The floor keeps small sub-pixel errors
    // from counting as outliers.
    const double threshold = std::max(2.5 * sorted[sorted.size() / 2], 0.6);
    std::vector<Track> kept;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (residuals[i] <= threshold) kept.push_back(tracks[i]);
    }
    std::array<double, 4> f = *first;
    // With nothing dropped, or under three tracks left, the first fit stands.
    if (kept.size() >= 3 && kept.size() < tracks.size()) {
        if (auto again = fit(kept)) f = *again;
    }
    return {f[0], f[1], std::atan2(f[3], 1 + f[2]), std::hypot(1 + f[2], f[3])};
}

}  // namespace kavro_render::colour::motion
