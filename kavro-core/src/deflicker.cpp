#include "kavro_core/deflicker.h"

#include "kavro_core/look_num.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kavro_core::deflicker {

std::optional<DeflickerData> deflicker_of(const json::Object& item) {
    const json::Object* o = look_num::object_at(item, DEFLICKER);
    if (o == nullptr) return std::nullopt;
    const json::Value* levels = o->if_contains("levels");
    if (levels == nullptr || !levels->is_array()) return std::nullopt;
    DeflickerData d;
    for (const json::Value& v : levels->get_array()) {
        // Unusable entries are skipped rather than failing the whole analysis.
        if (auto n = look_num::finite(v); n && *n >= 0) d.levels.push_back(*n);
    }
    const auto fps = look_num::finite(*o, "fps");
    if (!fps || *fps <= 0 || *fps > 120 || d.levels.size() < 2) return std::nullopt;
    d.fps = *fps;
    if (auto s = look_num::finite(*o, "strength")) d.strength = look_num::round_away(look_num::clamp(*s, 0, 100), 1);
    if (auto t0 = look_num::finite(*o, "t0")) d.t0 = std::max(*t0, 0.0);
    return d;
}

json::Object deflicker_json(const DeflickerData& data) {
    const auto real = [](double v) -> json::Value {
        if (!std::isfinite(v)) return nullptr;
        return json::Value(std::floor(v * 10'000 + 0.5) / 10'000);
    };
    json::Object o;
    o["strength"] = static_cast<std::int64_t>(look_num::round_away(look_num::clamp(data.strength, 0, 100), 1));
    o["fps"] = std::isfinite(data.fps) ? json::Value(data.fps) : json::Value(nullptr);
    o["t0"] = real(data.t0);
    json::Array levels;
    levels.reserve(data.levels.size());
    for (const double v : data.levels) levels.push_back(real(v));
    o["levels"] = std::move(levels);
    return o;
}

}  // namespace kavro_core::deflicker
