/*
 * Finds which earlier frames a stack of layers reads and how long each is needed. times_of walks
 * the stack from the top layer down, as remaps and taps change the time asked of the layers below,
 * and collects the times that reach the bottom. past_plan runs this walk for every frame and maps
 * each earlier frame to the last frame that reads it.
 */
#include "kavro_qm/effects/past.h"

#include "kavro_core/frame_grid.h"

#include <algorithm>

namespace kavro_qm::effects::past {

void times_of(const std::vector<ResolvedLayer>& layers, std::size_t count, std::ptrdiff_t top, double duration,
              double fps, double t, std::vector<double>& out) {
    if (top < 0 || static_cast<std::size_t>(top) >= std::min(count, layers.size())) {
        out.push_back(t);
        return;
    }
    const auto& layer = layers[static_cast<std::size_t>(top)];
    const double u = std::max(t, 0.0), d = std::max(duration, 0.001);
    // Remaps and taps are asked with a fixed size of 100 by 100, so their answers should depend on
    // time, not on the frame's size.
    FrameInput in{&layer.values,
                  u * layer.speed,
                  d,
                  std::min(u / d, 1.0),
                  static_cast<std::int64_t>(kavro_core::frame_grid::shown(u, fps)),
                  fps,
                  layer.seed,
                  {100, 100}};
    const auto r = layer.prim->remap(in);
    times_of(layers, count, top - 1, duration, fps, r ? std::max(*r, 0.0) : t, out);
    // Taps are offsets from t, not from the remapped time. With up to six per layer, the walk can
    // branch sevenfold at each level.
    if (const auto taps = layer.prim->taps(in)) {
        for (std::size_t i = 0; i < taps->size() && i < 6; ++i)
            times_of(layers, count, top - 1, duration, fps, std::max(t + (*taps)[i], 0.0), out);
    }
}

std::optional<PastPlan> past_plan(const std::vector<ResolvedLayer>& layers, double duration, double fps) {
    if (std::none_of(layers.begin(), layers.end(), [](const ResolvedLayer& l) { return l.prim->temporal(); }))
        return std::nullopt;
    if (!(fps > 0) || !std::isfinite(fps) || !std::isfinite(duration)) return std::nullopt;
    const auto frames = kavro_core::frame_grid::last_frame(duration, fps) + 1;
    // Effects longer than an hour at any rate are not walked frame by frame.
    if (frames > 3600 * 120) return std::nullopt;
    PastPlan plan;
    std::vector<double> times;
    for (std::int64_t i = 0; i < frames; ++i) {
        times.clear();
        times_of(layers, layers.size(), static_cast<std::ptrdiff_t>(layers.size()) - 1, duration, fps,
                 static_cast<double>(i) / fps, times);
        for (double s : times) {
            // At 30 fps, frame 10 with a tap of -0.1 seconds reads about frame 7, so plan[7]
            // becomes at least 10.
            const auto k = std::max<std::int64_t>(static_cast<std::int64_t>(kavro_core::frame_grid::frames(s, fps)), 0);
            if (k >= i) continue;
            auto [it, made] = plan.emplace(k, i);
            if (!made) it->second = std::max(it->second, i);
        }
    }
    if (plan.empty()) return std::nullopt;
    return plan;
}

}  // namespace kavro_qm::effects::past
