// Whole-frame passes: colour looks over the frame and library effects laid over it through their masks.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "gpu/parts.h"
#include "gpu/shaders.h"
#include "kavro_core/frame_grid.h"

namespace kavro_render::gpu {
namespace {

struct MaskedBlock {
    float flags[4];  // invert, masked, upright, 0
};

std::array<Target, 3> fx_targets(Renderer& r, Encoder& e, std::uint32_t w, std::uint32_t h) {
    auto& p = r.parts();
    if (!p.fx_targets || (*p.fx_targets)[0].width != w || (*p.fx_targets)[0].height != h) {
        p.fx_targets = std::array{r.target(e, w, h), r.target(e, w, h), r.target(e, w, h)};
    }
    return *p.fx_targets;
}

// The coverage of an effect's mask over the frame, in the alpha of `into`: a white frame drawn through the
// mask with the layer shader (its shape, turn, feather and invert).
void mask_into(Renderer& r, Encoder& e, const Target& into, const kavro_core::looks::Mask& mask, std::uint32_t w,
               std::uint32_t h) {
    auto d = LayerDraw::frame_filling(w, h, {0, 0, double(w), double(h)});
    d.mask = mask;
    r.draw(e, into, nullptr, r.solid(255, 255, 255, 255), d, w, h, Colour{0, 0, 0, 0});
}

// Library effects leave their picture turned over; engine effects leave it the right way up.
enum class Stored : std::uint8_t { Turned, Upright };

void lay(Renderer& r, Encoder& encoder, const Target& frame, const Target& picture, const Target* mask, Stored stored) {
    auto& p = r.parts();
    auto& e = encoder.impl();
    MaskedBlock block{{0, mask ? 1.0f : 0.0f, stored == Stored::Upright ? 1.0f : 0.0f, 0}};
    const Target& m = mask ? *mask : picture;
    auto set = e.set(*p.kit.masked.set_layout);
    e.prepare(*picture.texture);
    e.prepare(*m.texture);
    write_set(p.g, set,
              {{e.uniform(&block, sizeof block), {}, {}},
               {{}, *picture.texture->view, {}},
               {{}, *m.texture->view, {}},
               {{}, {}, *p.kit.sampler}});
    e.keep.push_back(picture.texture);
    e.keep.push_back(m.texture);
    run_pass(e, frame.texture, 0, Pass{*p.kit.masked.pipeline, *p.kit.masked.layout, set, std::nullopt});
}

void look_pass(Renderer& r, Encoder& e, const Target& frame, const plan::LayerLook& look, std::uint32_t w,
               std::uint32_t h, std::int64_t frame_number) {
    auto [a, b] = r.boxes(e, w, h);
    // A look of an engine filter alone is graded straight from the frame: the copy and the adjust pass would only
    // copy it.
    if (!engine_only(look) || !qm_grade(r, e, frame, b, w, h, look.qm->packed, frame_number)) {
        r.copy(e, frame, a);
        if (look.qm) r.qm_grade_in_place(e, a, w, h, look.qm->packed, frame_number);
        if (needs_surroundings(look)) r.mips_into(e, a.tex(), a.texture->levels);
        r.adjust_pass(e, a.tex(), b, look, w, h, h, frame_number);
    }
    r.draw(e, frame, nullptr, b.tex(), LayerDraw::frame_filling(w, h, {0, 0, double(w), double(h)}), w, h);
}

void effect_pass(Renderer& r, Encoder& e, const Target& frame, const effects::EffectDraw& effect, std::uint32_t w,
                 std::uint32_t h) {
    if (!effect.imp) return;
    const auto [src, scratch, tmp] = fx_targets(r, e, w, h);
    r.copy(e, frame, src);
    // A program that cannot be drawn leaves the frame as it was.
    if (!r.lab(e, scratch, src.tex(), src.tex(), *effect.imp, effect.uniforms, effect.progress, w, h, true)) return;
    const bool masked = effect.mask && !effect.mask->custom_empty();
    if (masked) mask_into(r, e, tmp, *effect.mask, w, h);
    lay(r, e, frame, scratch, masked ? &tmp : nullptr, Stored::Turned);
}

// The past plan of a temporal effect (key and plan), made once per draw identity; none for other effects.
std::optional<std::pair<std::string, std::shared_ptr<const kavro_qm::effects::past::PastPlan>>> past_plan_of(
    Renderer::Parts& p, const effects::QmDraw& draw, const kavro_qm::effects::ResolvedItem& item) {
    std::string values;
    for (const auto& [k, v] : draw.values) values += k + "=" + kavro_qm::effects::debug_text(v) + ";";
    const auto key = fmt::format("{}|{}|{}|{}|{}|{}", draw.effect, values, draw.seed, draw.speed,
                                 std::llround(draw.length * 1000), draw.fps);
    auto hit = std::find_if(p.qm_plans.begin(), p.qm_plans.end(), [&](const auto& e) { return e.first == key; });
    if (hit == p.qm_plans.end()) {
        auto plan = kavro_qm::effects::past::past_plan(item.layers, draw.length, draw.fps);
        p.qm_plans.emplace_back(
            key, plan ? std::make_shared<const kavro_qm::effects::past::PastPlan>(std::move(*plan)) : nullptr);
        if (p.qm_plans.size() > 16) p.qm_plans.pop_front();
        hit = std::prev(p.qm_plans.end());
    }
    if (!hit->second) return std::nullopt;
    return *hit;
}

void engine_effect(Renderer& r, Encoder& e, const Target& frame, const effects::QmDraw& draw, std::uint32_t w,
                   std::uint32_t h) {
    auto& failed = r.parts().qm_failed;
    if (failed.contains(draw.effect)) return;
    auto item = effects::qm_item(draw);
    if (!item) return;
    // The engine's passes only read the frame and draw into targets of their own until the result is laid over
    // it, so they read the frame itself: a copy of it would cost a full-frame pass.
    const auto targets = fx_targets(r, e, w, h);
    const Target &scratch = targets[1], &tmp = targets[2];
    QmMoment moment{draw.t, draw.length, draw.fps, {}};
    if (const auto plan = past_plan_of(r.parts(), draw, *item)) {
        auto& stores = r.parts().qm_kept;
        if (!stores.contains(draw.id) && stores.size() > 7) stores.clear();
        auto& kept = stores[draw.id];
        const auto now = kavro_core::frame_grid::frame_index(draw.t, draw.fps);
        kept.keep(plan->first, *plan->second, now, [&] {
            Target copy = r.target(e, w, h);
            r.copy(e, frame, copy);
            return copy.tex();
        });
        moment.earlier = [&kept, fps = draw.fps](double at) { return kept.frame_of(at, fps); };
    }
    if (!r.qm_items(e, frame, scratch, {std::move(*item)}, moment, w, h)) {
        // Drawn without the layer that failed this time; left out from the next frame on, said once.
        failed.insert(draw.effect);
        log_warning(fmt::format("The effect \"{}\" could not be drawn and is left out.", draw.name));
    }
    const bool masked = draw.mask && !draw.mask->custom_empty();
    if (masked) mask_into(r, e, tmp, *draw.mask, w, h);
    lay(r, e, frame, scratch, masked ? &tmp : nullptr, Stored::Upright);
}

}  // namespace

void make_fx_kit(Kit& k, const Gpu::Impl& g) {
    using T = vk::DescriptorType;
    auto fs = module(g, shaders::MASKED, vkx::Stage::Fragment);
    k.masked = pipe(g, *k.full_triangle, *fs, {T::eUniformBuffer, T::eSampledImage, T::eSampledImage, T::eSampler},
                    Blending::Over);
}

void Renderer::copy(Encoder& encoder, const Target& source, const Target& dest) {
    auto& e = encoder.impl();
    if (!source.texture || !dest.texture) return;
    e.prepare(*source.texture);
    e.prepare(*dest.texture);
    vkx::barrier(*e.cmd);
    vk::ImageCopy region{.srcSubresource = {vk::ImageAspectFlagBits::eColor, 0, 0, 1},
                         .dstSubresource = {vk::ImageAspectFlagBits::eColor, 0, 0, 1},
                         .extent = {std::min(source.texture->width, dest.texture->width),
                                    std::min(source.texture->height, dest.texture->height), 1}};
    e.cmd->copyImage(*source.texture->image, vk::ImageLayout::eGeneral, *dest.texture->image, vk::ImageLayout::eGeneral,
                     region);
    e.keep.push_back(source.texture);
    e.keep.push_back(dest.texture);
}

void Renderer::frame_passes(Encoder& encoder, const Target& frame, const std::vector<plan::FramePass>& passes,
                            std::uint32_t w, std::uint32_t h, std::int64_t frame_number) {
    for (const auto& pass : passes) {
        if (const auto* look = std::get_if<plan::LayerLook>(&pass)) {
            look_pass(*this, encoder, frame, *look, w, h, frame_number);
        } else if (const auto* effect = std::get_if<effects::EffectDraw>(&pass)) {
            effect_pass(*this, encoder, frame, *effect, w, h);
        } else if (const auto* engine = std::get_if<effects::QmDraw>(&pass)) {
            engine_effect(*this, encoder, frame, *engine, w, h);
        }
    }
}

}  // namespace kavro_render::gpu
