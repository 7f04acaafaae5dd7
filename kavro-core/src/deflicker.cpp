#include "kavro_core/deflicker.h"

#include "kavro_core/look_num.h"

#include <algorithm>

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

}  // namespace kavro_core::deflicker
