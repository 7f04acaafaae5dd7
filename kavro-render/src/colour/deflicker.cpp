#include "kavro_render/colour/deflicker.h"

#include "detail/num.h"

#include <cmath>

namespace kavro_render::colour::deflicker {

std::optional<DeflickerData> deflicker_of(const json::Object& item) {
    const json::Object* o = detail::object_at(item, "deflicker");
    if (o == nullptr) return std::nullopt;
    const json::Value* levels = o->if_contains("levels");
    if (levels == nullptr || !levels->is_array()) return std::nullopt;
    DeflickerData d;
    for (const json::Value& v : levels->get_array()) {
        // Unusable entries are skipped rather than failing the whole analysis.
        if (auto n = detail::finite(v); n && *n >= 0) d.levels.push_back(*n);
    }
    const auto fps = detail::finite(*o, "fps");
    if (!fps || *fps <= 0 || *fps > 120 || d.levels.size() < 2) return std::nullopt;
    d.fps = *fps;
    if (auto s = detail::finite(*o, "strength")) d.strength = detail::round_away(detail::clamp(*s, 0, 100), 1);
    if (auto t0 = detail::finite(*o, "t0")) d.t0 = std::max(*t0, 0.0);
    return d;
}

double stops_at(const DeflickerData& data, double t) {
    const auto n = static_cast<std::int64_t>(data.levels.size());
    if (data.strength <= 0 || n < 2 || !std::isfinite(t)) return 0;
    const double at = std::floor((t - data.t0) * data.fps + 0.5);
    const std::int64_t i = at <= 0 ? 0 : at >= static_cast<double>(n - 1) ? n - 1 : static_cast<std::int64_t>(at);
    const auto h = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(data.fps / 2 + 0.5)));
    const std::int64_t lo = std::max<std::int64_t>(i - h, 0), hi = std::min(i + h, n - 1);
    double sum = 0;
    for (std::int64_t k = lo; k <= hi; ++k) sum += data.levels[static_cast<std::size_t>(k)];
    const double avg = sum / static_cast<double>(hi - lo + 1);
    const double c = data.levels[static_cast<std::size_t>(i)];
    if (avg < 0.0001 || c < 0.0001) return 0;
    return std::clamp(data.strength * std::log2(avg / c) / 100, -1.0, 1.0);
}

}  // namespace kavro_render::colour::deflicker
