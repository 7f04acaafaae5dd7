/*
 * Finds cuts in a run of sampled RGBA frames, then thins them to those that open a visibly
 * different group. scene_changes scores neighbouring frames with difference and keeps the scores
 * that stand out from their surroundings. scene_groups takes cut times, averages a coarse colour
 * grid over each segment between them, and keeps a cut only when its segment is far in colour from
 * the group being built. Frames and cuts are expected in ascending time order.
 */
#include "kavro_core/scenes.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdlib>

namespace kavro_core::scenes {
namespace {

constexpr std::size_t WINDOW = 15;  // neighbours on each side
constexpr double FACTOR = 3.5;
constexpr double OFFSET = 4;
constexpr double FLOOR = 25;
constexpr double GROUP_GAP = 2;
constexpr double GROUP_DISTANCE = 28;
constexpr std::size_t ROW_BYTES = SAMPLE_WIDTH * 4;

// The threshold of frame i: 3.5 × the upper median of its neighbours' scores + 4 (4 without neighbours).
double threshold_at(const std::vector<double>& scores, std::size_t i) {
    const std::size_t last = scores.size() - 1;
    // i is unsigned, so i - WINDOW is taken only when it cannot wrap. The window starts at 1 at
    // the lowest because scores[0] is a placeholder whose 0 would pull the median down: i = 20
    // starts at 5, i = 10 at 1.
    const std::size_t from = i > WINDOW ? i - WINDOW : 1;
    const std::size_t to = std::min(last, i + WINDOW);
    std::vector<double> near;
    near.reserve(2 * WINDOW);
    for (std::size_t j = from; j <= to; ++j) {
        if (j != i) near.push_back(scores[j]);
    }
    if (near.empty()) return OFFSET;
    const auto mid = near.begin() + static_cast<std::ptrdiff_t>(near.size() / 2);
    // strong_order ranks every double, NaN included, so the comparison stays valid for
    // nth_element. With four neighbours mid is index 2, the third smallest.
    std::nth_element(near.begin(), mid, near.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    return *mid * FACTOR + OFFSET;
}

double grid_distance(const ColourGrid& a, const ColourGrid& b) {
    double sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) sum += std::abs(a[k] - b[k]);
    return sum / static_cast<double>(a.size());
}

}  // namespace

// Mean absolute difference per colour channel, alpha left out. One pixel going from (0, 0, 0) to
// (30, 60, 90) gives 180 / 3 = 60. Without a shared whole pixel the result is 0.
double difference(const SceneFrame& a, const SceneFrame& b) {
    const std::size_t bytes = std::min(a.rgba.size(), b.rgba.size());
    std::uint64_t sum = 0;
    std::size_t pixels = 0;
    // Whole pixels' colour bytes only: a pixel counts when its blue byte is in both pictures.
    for (std::size_t i = 0; i + 2 < bytes; i += 4) {
        for (std::size_t c = 0; c < 3; ++c) sum += static_cast<std::uint64_t>(std::abs(a.rgba[i + c] - b.rgba[i + c]));
        ++pixels;
    }
    return pixels == 0 ? 0 : static_cast<double>(sum) / static_cast<double>(3 * pixels);
}

std::vector<double> scene_changes(std::span<const SceneFrame> frames, double min_gap) {
    std::vector<double> cuts;
    if (frames.size() < 2) return cuts;
    std::vector<double> scores(frames.size(), 0);  // scores[0] is never used
    for (std::size_t i = 1; i < frames.size(); ++i) scores[i] = difference(frames[i - 1], frames[i]);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        // FLOOR decides in calm footage and the neighbours in busy footage: a median of 2 gives a
        // threshold of 11, so 25 still rules, while a median of 10 raises the bar to 39.
        if (scores[i] < FLOOR || scores[i] < threshold_at(scores, i)) continue;
        // The gap is measured from the last kept cut, so of two close candidates the earlier wins
        // even if the later scores higher.
        if (!cuts.empty() && frames[i].time - cuts.back() < min_gap) continue;
        cuts.push_back(frames[i].time);
    }
    return cuts;
}

ColourGrid grid_of(const SceneFrame& frame) {
    ColourGrid sums{};
    std::array<double, 12> count{};
    const auto& d = frame.rgba;
    for (std::size_t y = 0; y < SAMPLE_HEIGHT; ++y) {
        for (std::size_t x = 0; x < SAMPLE_WIDTH; ++x) {
            const std::size_t at = ROW_BYTES * y + 4 * x;
            if (at + 2 >= d.size()) continue;
            // Cells are 8 pixels wide and 6 high, four to a row: x = 17, y = 7 falls in cell 4 * 1
            // + 2 = 6. The 12 counters cover a sample of at most 32 by 18 pixels.
            const std::size_t cell = 4 * (y / 6) + x / 8;
            for (std::size_t c = 0; c < 3; ++c) sums[3 * cell + c] += d[at + c];
            count[cell] += 1;
        }
    }
    for (std::size_t cell = 0; cell < count.size(); ++cell) {
        // A cell that received no pixel is divided by 1 and stays 0 instead of becoming NaN.
        for (std::size_t c = 0; c < 3; ++c) sums[3 * cell + c] /= std::max(count[cell], 1.0);
    }
    return sums;
}

std::vector<double> scene_groups(std::span<const SceneFrame> frames, std::span<const double> cuts) {
    std::vector<double> kept;
    if (frames.empty() || cuts.empty()) return kept;
    std::vector<double> starts = {frames.front().time};
    starts.insert(starts.end(), cuts.begin(), cuts.end());
    // Each segment's mean grid over the frames from its start to the next segment's start; every frame's grid is
    // made once.
    std::vector<ColourGrid> frame_grids;
    frame_grids.reserve(frames.size());
    for (const SceneFrame& f : frames) frame_grids.push_back(grid_of(f));
    std::vector<ColourGrid> grids(starts.size(), ColourGrid{});
    for (std::size_t j = 0; j < starts.size(); ++j) {
        const bool last = j + 1 == starts.size();
        double count = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const double t = frames[i].time;
            if (t < starts[j] || (!last && t >= starts[j + 1])) continue;
            for (std::size_t k = 0; k < grids[j].size(); ++k) grids[j][k] += frame_grids[i][k];
            count += 1;
        }
        for (double& v : grids[j]) v /= std::max(count, 1.0);
    }
    double group_start = starts[0];
    ColourGrid mean = grids[0];
    double size = 1;
    for (std::size_t j = 1; j < starts.size(); ++j) {
        // Both tests must pass. The time is counted from the start of the group, not from the
        // previous cut, and a cut that fails either test is merged into the group.
        if (starts[j] - group_start >= GROUP_GAP && grid_distance(grids[j], mean) >= GROUP_DISTANCE) {
            kept.push_back(starts[j]);
            group_start = starts[j];
            mean = grids[j];
            size = 1;
            continue;
        }
        // Running mean in which each segment weighs the same, however many frames it has: a value
        // of 40 from two segments joined by 70 becomes (80 + 70) / 3 = 50.
        for (std::size_t k = 0; k < mean.size(); ++k) mean[k] = (mean[k] * size + grids[j][k]) / (size + 1);
        size += 1;
    }
    return kept;
}

}  // namespace kavro_core::scenes
