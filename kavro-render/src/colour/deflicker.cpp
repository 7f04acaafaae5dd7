/*
 * Works out how many stops to brighten or darken a moment so that its level meets the average of
 * about a second around it.
 */
#include "kavro_render/colour/deflicker.h"

#include "detail/num.h"
#include "kavro_core/frame_grid.h"

#include <cmath>

namespace kavro_render::colour::deflicker {

double stops_at(const DeflickerData& data, double t) {
    const auto n = static_cast<std::int64_t>(data.levels.size());
    if (data.strength <= 0 || n < 2 || !std::isfinite(t)) return 0;
    const double at = kavro_core::frame_grid::frames(t - data.t0, data.fps);
    const std::int64_t i = at <= 0 ? 0 : at >= static_cast<double>(n - 1) ? n - 1 : static_cast<std::int64_t>(at);
    // Half a second of frames on each side: 25 fps gives 13, so up to 27 levels are averaged,
    // fewer near the ends.
    const auto h = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(data.fps / 2 + 0.5)));
    const std::int64_t lo = std::max<std::int64_t>(i - h, 0), hi = std::min(i + h, n - 1);
    double sum = 0;
    for (std::int64_t k = lo; k <= hi; ++k) sum += data.levels[static_cast<std::size_t>(k)];
    const double avg = sum / static_cast<double>(hi - lo + 1);
    const double c = data.levels[static_cast<std::size_t>(i)];
    // Near black the ratio would explode or divide by zero.
    if (avg < 0.0001 || c < 0.0001) return 0;
    // Strength 100, average 0.5 and level 0.4 give log2(1.25), about 0.32 stops.
    return std::clamp(data.strength * std::log2(avg / c) / 100, -1.0, 1.0);
}

}  // namespace kavro_render::colour::deflicker
