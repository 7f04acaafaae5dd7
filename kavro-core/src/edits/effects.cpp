#include "kavro_core/edits/effects.h"

#include "kavro_core/edits/keys.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavro_core::edits::effects {

using kavro_core::effects::EffectClip;

std::optional<lists::List<EffectClip>> split_effect_at(lists::List<EffectClip>&& clips, std::string_view id,
                                                       std::string second_id, double time, double fps) {
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const EffectClip& c) { return c.id == id; });
    if (it == clips.end()) return std::nullopt;
    const double t = std::floor(time * fps + 0.5) / fps;
    const double frame = 1 / fps - 0.000000001;
    // Written so that a time or rate that is not a number is refused as well.
    if (!(t - it->start >= frame) || !(it->end - t >= frame)) return std::nullopt;
    EffectClip second = *it;
    second.id = std::move(second_id);
    second.start = t;
    if (const json::Value* keys = it->extra.if_contains("keys")) {
        set_keys(second.extra, shift_keys(keys, t - it->start));
    }
    const std::size_t at = static_cast<std::size_t>(it - clips.begin());
    clips.edit(at).end = t;
    clips.insert(at + 1, std::move(second));
    return std::move(clips);
}

std::optional<lists::List<EffectClip>> split_effect_at(const lists::List<EffectClip>& clips, std::string_view id,
                                                       std::string second_id, double time, double fps) {
    lists::List<EffectClip> copy = clips;
    return split_effect_at(std::move(copy), id, std::move(second_id), time, fps);
}

}  // namespace kavro_core::edits::effects
