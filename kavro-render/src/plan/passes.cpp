/*
 * Works out what an effect clip has to draw at a frame. frame_pass sorts a clip into an
 * adjustment, a filter or a named effect; a named effect first takes its keyed values for the
 * moment, then goes either to the engine path or to effect_draw, which looks it up in the lab
 * library. tile_draw builds the same kind of draw from a name and a looping time, without a clip.
 * An empty result means there is nothing to draw, and effects_not_kept lists the names that
 * neither library can supply.
 */
#include "kavro_core/adjust.h"
#include "kavro_core/effects.h"
#include "kavro_core/keyframes.h"
#include "kavro_core/looks/mask.h"
#include "kavro_qm/effects/resolve.h"
#include "kavro_qm/library.h"
#include "kavro_render/colour/adjust.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/effects.h"
#include "kavro_render/keys/values.h"
#include "kavro_render/lab/library.h"
#include "kavro_render/lab/params.h"
#include "kavro_render/plan/layer.h"
#include "kavro_render/plan/planner.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavro_render {

namespace effects {

namespace json = kavro_core::json;

namespace {

double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

}  // namespace

// Accepts "qm:" followed by 1 to 80 lowercase letters, digits or hyphens: "qm:soft-glow" passes,
// while "qm:" and "qm:Glow" do not.
bool is_engine_name(std::string_view name) {
    if (!name.starts_with("qm:")) return false;
    const std::string_view rest = name.substr(3);
    return !rest.empty() && rest.size() <= 80 && std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
    });
}

std::optional<EffectDraw> effect_draw(const kavro_core::effects::EffectClip& clip, std::int64_t frame, double fps) {
    const auto library = lab::library();
    const lab::KeptEffect* kept = library->effect(clip.effect);
    if (kept == nullptr || !kept->imp) return std::nullopt;
    const double t = static_cast<double>(frame) / fps;
    EffectDraw draw;
    draw.id = clip.id;
    draw.name = kept->title;
    draw.imp = kept->imp;
    // Speed and intensity are percentages. A clip starting at 2 s with speed 50 has an effect time
    // of 2 s when the timeline is at 6 s, and intensity 80 becomes 0.8, held within 0 to 1.
    draw.uniforms = {{"time", {(t - clip.start) * clip.speed / 100}}, {"intensity", {unit(clip.intensity / 100)}}};
    const json::Object values = lab::params::params_for(kept->imp->parameters, clip.params());
    for (auto& u : lab::params::resolve_uniforms(*kept->imp, values)) draw.uniforms.push_back(std::move(u));
    // The length is taken as at least one frame, so a clip of no length does not divide by zero.
    // For a clip from 2 s to 6 s, progress at 3 s is 0.25.
    draw.progress = unit((t - clip.start) / std::max(1 / fps, clip.end - clip.start));
    if (auto m = kavro_core::looks::mask_of(clip.extra); m && !m->custom_empty()) draw.mask = std::move(m);
    return draw;
}

std::optional<EffectDraw> tile_draw(std::string_view name, const std::optional<kavro_core::looks::Mask>& mask,
                                    double time) {
    const auto library = lab::library();
    const lab::KeptEffect* kept = library->effect(name);
    if (kept == nullptr || !kept->imp) return std::nullopt;
    EffectDraw draw;
    draw.id = fmt::format("tile:{}", name);
    draw.name = kept->title;
    draw.imp = kept->imp;
    draw.uniforms = {{"time", {time}}, {"intensity", {mask ? 1.0 : 0.85}}};
    // A tile has no clip to take settings from, so the parameters are resolved from an empty set.
    for (auto& u : lab::params::resolve_uniforms(*kept->imp, lab::params::params_for(kept->imp->parameters, {})))
        draw.uniforms.push_back(std::move(u));
    // fmod keeps the sign of its input, so a negative time comes out negative and is moved up by
    // one loop; a time that is not finite counts as 0.
    const double looped = std::isfinite(time) ? std::fmod(time, TILE_LOOP_SECONDS) : 0;
    draw.progress = (looped < 0 ? looped + TILE_LOOP_SECONDS : looped) / TILE_LOOP_SECONDS;
    draw.mask = mask;
    return draw;
}

std::vector<std::string> effects_not_kept(const kavro_core::lists::List<kavro_core::effects::EffectClip>& clips,
                                          double from, double to) {
    std::vector<std::string> out;
    const auto kept = lab::library();
    for (const auto& clip : clips) {
        // Clips with a kind are adjustments or filters and name no effect. The overlap test is
        // strict: a clip ending exactly at from, or starting exactly at to, is left out.
        if (clip.kind || clip.off || !(clip.end > from && clip.start < to)) continue;
        // Searching out as well keeps each name once, in the order of first use.
        if (kept->effect(clip.effect) != nullptr || std::find(out.begin(), out.end(), clip.effect) != out.end())
            continue;
        // A name absent from the lab library still counts as available when its preset exists and
        // resolves.
        if (const auto preset = kavro_qm::library::library()->effect(clip.effect);
            preset && kavro_qm::effects::resolve::resolve_item(*preset, {}, "normal", 1, 1, 1))
            continue;
        out.push_back(clip.effect);
    }
    return out;
}

}  // namespace effects

namespace plan {

std::optional<FramePass> frame_pass(const EffectClip& clip, std::int64_t frame, double fps, const LutLookup& luts) {
    using kavro_core::effects::LayerKind;
    if (clip.kind == LayerKind::Adjust) {
        const auto params =
            colour::adjust::params(colour::adjust::adjust_values(kavro_core::adjust::adjust_of(clip.extra)));
        // An adjustment with all its parameters at zero adds no pass.
        if (std::all_of(params.begin(), params.end(), [](float v) { return v == 0; })) return std::nullopt;
        LayerLook look;
        look.params = params;
        return FramePass{std::move(look)};
    }
    if (clip.kind == LayerKind::Filter) {
        // A qm filter takes precedence; the lookup table is sought only when the clip has none.
        if (auto qm = qm_filter_of(clip.extra)) {
            LayerLook look;
            look.qm = std::move(qm);
            return FramePass{std::move(look)};
        }
        auto lut = colour::filter::active_filter(clip.extra, luts);
        if (!lut) return std::nullopt;
        LayerLook look;
        look.lut = std::move(lut);
        return FramePass{std::move(look)};
    }
    // Holds the copy with keyed values that c may refer to, so it must outlive the draws below. A
    // clip without keys is used as it is, with no copy made.
    std::optional<EffectClip> keyed;
    if (kavro_core::keyframes::holds_keys(clip.extra)) {
        const double t = static_cast<double>(frame) / fps;
        keyed = keys::effect_from_item(clip, keys::at_time(keys::effect_item(clip), t - clip.start));
    }
    const EffectClip& c = keyed ? *keyed : clip;
    // An engine name that gives no draw ends here and does not fall back to the lab library.
    if (effects::is_engine_name(c.effect)) {
        if (auto draw = effects::qm_effect_draw(c, frame, fps)) return FramePass{std::move(*draw)};
        return std::nullopt;
    }
    if (auto draw = effects::effect_draw(c, frame, fps)) return FramePass{std::move(*draw)};
    return std::nullopt;
}

}  // namespace plan

}  // namespace kavro_render
