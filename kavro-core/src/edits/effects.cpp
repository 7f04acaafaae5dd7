#include "kavro_core/edits/effects.h"

#include "kavro_core/edits/keys.h"
#include "kavro_core/frame_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavro_core::edits::effects {

using kavro_core::effects::EffectClip;

std::optional<std::vector<EffectClip>> split_effect_at(std::vector<EffectClip>&& clips, std::string_view id,
                                                       std::string second_id, double time, double fps) {
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const EffectClip& c) { return c.id == id; });
    if (it == clips.end()) return std::nullopt;
    const double t = frame_grid::snap(time, fps);
    if (!frame_grid::frame_each_side(it->start, it->end, t, fps)) return std::nullopt;
    EffectClip second = *it;
    second.id = std::move(second_id);
    second.start = t;
    if (const json::Value* keys = it->extra.if_contains("keys")) {
        set_keys(second.extra, shift_keys(keys, t - it->start));
    }
    it->end = t;
    clips.insert(it + 1, std::move(second));
    return std::move(clips);
}

std::optional<std::vector<EffectClip>> split_effect_at(const std::vector<EffectClip>& clips, std::string_view id,
                                                       std::string second_id, double time, double fps) {
    std::vector<EffectClip> copy = clips;
    return split_effect_at(std::move(copy), id, std::move(second_id), time, fps);
}

}  // namespace kavro_core::edits::effects
