#include "kavro_core/scenes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace kavro_core::scenes {
namespace {

constexpr double MIN_DIFFERENCE = 25;
constexpr double MEDIAN_FACTOR = 3.5;
constexpr double MEDIAN_SLACK = 4;
constexpr std::size_t BEFORE = 15;
constexpr std::size_t AFTER = 16;
constexpr double GROUP_DIFFERENCE = 28;
constexpr double GROUP_GAP = 2;
constexpr std::size_t GRID_ROWS = 3;
constexpr std::size_t GRID_COLUMNS = 4;

using Signature = std::array<double, GRID_ROWS * GRID_COLUMNS * 3>;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1) return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2;
}

// The mean colour of each cell of a 3 × 4 grid over the picture.
Signature signature(const SceneFrame& f) {
    const std::size_t width = f.width;
    Signature sum{};
    std::array<double, GRID_ROWS * GRID_COLUMNS> count{};
    const std::size_t pixels = f.rgba.size() / 4;
    if (width == 0 || pixels == 0) return sum;
    const std::size_t height = pixels / width;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t cell = (y * GRID_ROWS / height) * GRID_COLUMNS + x * GRID_COLUMNS / width;
            const std::uint8_t* p = &f.rgba[(y * width + x) * 4];
            for (std::size_t c = 0; c < 3; ++c) sum[cell * 3 + c] += p[c];
            count[cell] += 1;
        }
    }
    for (std::size_t cell = 0; cell < count.size(); ++cell) {
        for (std::size_t c = 0; c < 3; ++c) sum[cell * 3 + c] /= std::max(count[cell], 1.0);
    }
    return sum;
}

Signature mean_signature(std::span<const SceneFrame> frames, std::size_t from, std::size_t to) {
    Signature mean{};
    if (to <= from) return mean;
    for (std::size_t i = from; i < to; ++i) {
        const Signature s = signature(frames[i]);
        for (std::size_t k = 0; k < mean.size(); ++k) mean[k] += s[k];
    }
    for (double& v : mean) v /= static_cast<double>(to - from);
    return mean;
}

double apart(const Signature& a, const Signature& b) {
    double sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) sum += std::abs(a[k] - b[k]);
    return sum / static_cast<double>(a.size());
}

}  // namespace

double difference(const SceneFrame& a, const SceneFrame& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.size() < 4) return 0;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) sum += static_cast<std::uint64_t>(std::abs(a.rgba[i + c] - b.rgba[i + c]));
    }
    return static_cast<double>(sum) / static_cast<double>(a.rgba.size() / 4 * 3);
}

std::vector<double> scene_changes(std::span<const SceneFrame> frames, double min_gap) {
    std::vector<double> cuts;
    if (frames.size() < 2) return cuts;
    // diffs[i]: frame i against frame i − 1 (diffs[0] unused).
    std::vector<double> diffs(frames.size(), 0);
    for (std::size_t i = 1; i < frames.size(); ++i) diffs[i] = difference(frames[i], frames[i - 1]);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (diffs[i] < MIN_DIFFERENCE) continue;
        const std::size_t from = i > BEFORE ? i - BEFORE : 1;
        const std::size_t to = std::min(frames.size(), i + AFTER + 1);
        std::vector<double> near(diffs.begin() + static_cast<std::ptrdiff_t>(from),
                                 diffs.begin() + static_cast<std::ptrdiff_t>(to));
        if (diffs[i] < MEDIAN_FACTOR * median(std::move(near)) + MEDIAN_SLACK) continue;
        if (!cuts.empty() && frames[i].time - cuts.back() < min_gap) continue;
        cuts.push_back(frames[i].time);
    }
    return cuts;
}

std::vector<double> scene_groups(std::span<const SceneFrame> frames, std::span<const double> cuts) {
    std::vector<double> kept;
    if (frames.empty() || cuts.empty()) return kept;
    // The frame index where each cut's scene starts, and the end of the list.
    std::vector<std::size_t> starts = {0};
    for (const double c : cuts) {
        const auto at =
            std::lower_bound(frames.begin(), frames.end(), c, [](const SceneFrame& f, double t) { return f.time < t; });
        starts.push_back(static_cast<std::size_t>(at - frames.begin()));
    }
    starts.push_back(frames.size());
    // The scene before the next kept cut begins at the last kept cut (or the start), and grows over merged cuts.
    std::size_t scene_from = 0;
    std::optional<double> last;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const Signature before = mean_signature(frames, scene_from, starts[k + 1]);
        const Signature after = mean_signature(frames, starts[k + 1], starts[k + 2]);
        const bool far = !last || cuts[k] - *last >= GROUP_GAP;
        if (far && starts[k + 1] > scene_from && apart(before, after) >= GROUP_DIFFERENCE) {
            kept.push_back(cuts[k]);
            last = cuts[k];
            scene_from = starts[k + 1];
        }
    }
    return kept;
}

}  // namespace kavro_core::scenes
