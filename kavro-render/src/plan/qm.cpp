// Engine effects and filters in a plan: an engine effect clip's draw with its cleaned values, and an item's engine
// filter with its packed grade, both from the installed engine library.

#include "kavro_core/looks/mask.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/library.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/effects.h"
#include "kavro_render/plan/layer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavro_render {

namespace effects {

namespace json = kavro_core::json;

std::optional<QmDraw> qm_effect_draw(const kavro_core::effects::EffectClip& clip, std::int64_t frame, double fps) {
    if (!is_engine_name(clip.effect)) return std::nullopt;
    const auto library = kavro_qm::library::library();
    const auto preset = library->effect(clip.effect);
    if (!preset) return std::nullopt;
    const kavro_core::effects::EngineSettings settings = kavro_core::effects::engine_settings(clip);
    QmDraw draw;
    draw.id = clip.id;
    draw.effect = clip.effect;
    draw.name = preset->name;
    // If the settings cannot be cleaned, the draw keeps its initial values.
    if (auto values = kavro_qm::effects::resolve::clean_qm_values(preset.get(), settings.values))
        draw.values = std::move(*values);
    draw.seed = settings.seed;
    draw.speed = clip.speed / 100;
    // Intensity is a percentage: 50 gives 0.5 and 150 gives 1. The finite check comes first
    // because clamp would let NaN through.
    draw.amount = std::isfinite(clip.intensity) ? std::clamp(clip.intensity / 100, 0.0, 1.0) : 0;
    const double t = static_cast<double>(frame) / fps;
    // Time runs from the clip's start and stays at 0 before it: frame 45 at 30 fps is 1.5 s, so a
    // clip starting at 1 has t 0.5. The length is at least one frame, which keeps an empty or
    // reversed clip above zero.
    draw.t = std::max(t - clip.start, 0.0);
    draw.length = std::max(1 / fps, clip.end - clip.start);
    draw.fps = fps;
    if (auto m = kavro_core::looks::mask_of(clip.extra); m && !m->custom_empty()) draw.mask = std::move(m);
    // A trial run whose result is dropped: a draw is handed out only if it resolves now.
    if (!qm_item(draw)) return std::nullopt;
    return draw;
}

// The preset is looked up again by name, since the draw does not hold it; the answer can therefore
// be empty even for a draw that resolved earlier.
std::optional<kavro_qm::effects::ResolvedItem> qm_item(const QmDraw& draw) {
    const auto preset = kavro_qm::library::library()->effect(draw.effect);
    if (!preset) return std::nullopt;
    auto item =
        kavro_qm::effects::resolve::resolve_item(*preset, draw.values, "normal", draw.seed, draw.speed, draw.amount);
    if (!item) return std::nullopt;
    return std::move(*item);
}

std::optional<QmDraw> qm_tile_draw(std::string_view name, double time) {
    const auto preset = kavro_qm::library::library()->effect(name);
    if (!preset) return std::nullopt;
    // A duration that is not a positive number is read as none.
    const bool own = preset->duration && std::isfinite(*preset->duration) && *preset->duration > 0;
    const double length = own ? *preset->duration : preset->timing == "one-shot" ? 2 : 4;
    QmDraw draw;
    draw.id = fmt::format("tile:{}", name);
    draw.effect = std::string(name);
    draw.name = preset->name;
    draw.seed = TILE_SEED;
    draw.speed = 1;
    const double amount = preset->thumb.amount.value_or(1);
    // An amount that is not finite means full strength here, whereas a clip's intensity falls to
    // 0.
    draw.amount = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 1;
    // The tile's time loops over its length. The remainder keeps the sign of the time, so with
    // length 4 a time of -1 gives -1 and is moved up to 3.
    const double looped = std::isfinite(time) ? std::fmod(time, length) : 0;
    draw.t = looped < 0 ? looped + length : looped;
    draw.length = length;
    draw.fps = 30;
    if (!qm_item(draw)) return std::nullopt;
    return draw;
}

}  // namespace effects

namespace plan {

std::optional<QmFilter> qm_filter_of(const json::Object& props) {
    return qm_filter_of(colour::filter::filter_of(props));
}

std::optional<QmFilter> qm_filter_of(const std::optional<colour::filter::ClipFilter>& filter) {
    // Written as a negation so that a NaN strength is turned away along with zero and negative
    // ones.
    if (!filter || !(filter->strength > 0) || filter->id.size() < 3 || !filter->id.starts_with("qm:"))
        return std::nullopt;
    // From percent to fraction, 80 to 0.8, with no upper limit applied here.
    const double amount = filter->strength / 100;
    auto packed = kavro_qm::library::library()->packed(filter->id, amount);
    if (!packed) return std::nullopt;
    return QmFilter{filter->id, amount, std::move(packed)};
}

}  // namespace plan

}  // namespace kavro_render
