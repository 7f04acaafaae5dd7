// Painting a plan's layer: samples, pictures laid out in frame space, or a picture with its look, shadows and
// pose blur.

#include <cmath>

#include "gpu/parts.h"

namespace kavro_render::gpu {
namespace {

Rect4 rect4(const rects::Rect& r) { return {r.x, r.y, r.w, r.h}; }

// The draw record of a layer as the plan places it.
LayerDraw record_of(const plan::Layer& layer) {
    LayerDraw d;
    d.box_w = layer.box_w;
    d.box_h = layer.box_h;
    d.centre = {layer.centre.first, layer.centre.second};
    d.scale = {layer.scale.first, layer.scale.second};
    d.rotation = layer.rotation;
    d.picture = rect4(layer.picture);
    d.kept = rect4(layer.kept);
    d.opacity = layer.opacity;
    d.blend = layer.blend;
    d.flip_x = layer.flip.first;
    d.flip_y = layer.flip.second;
    d.underlay = layer.underlay;
    d.stabilize = layer.inner;
    if (layer.pose) {
        d.pose = layer.pose->m;
        d.reveal = layer.pose->reveal;
    }
    d.mask = layer.mask;
    if (layer.style) {
        const auto& st = *layer.style;
        d.radius = std::min(layer.kept.w, layer.kept.h) * st.corners / 100 * 0.5;
        if (const auto& s = st.mask_stroke; s && layer.mask && s->alpha > 0 && s->size > 0) {
            d.stroke = std::pair{
                std::array<float, 4>{float(s->rgb[0]), float(s->rgb[1]), float(s->rgb[2]), float(s->alpha / 100)},
                std::min(layer.box_w, layer.box_h) * s->size / 100 * 0.05};
        }
        if (st.pin) d.pin = kavro_core::style::pin_inverse(*st.pin);
    }
    return d;
}

// A layer painted as one draw of its picture, in the normal blend: no samples, look, shadows or pose blur, and
// not a picture already placed in the frame.
bool one_draw(const plan::Layer& layer) {
    if (layer.samples || layer.look || std::holds_alternative<plan::LiveSource>(layer.source.v)) return false;
    if (layer.blend != kavro_core::looks::Blend::Normal) return false;
    if (layer.pose && layer.pose->blur > 0.01) return false;
    if (layer.style) {
        const auto& s = layer.style->shadow;
        const auto& m = layer.style->mask_shadow;
        if ((s && s->alpha > 0) || (m && m->alpha > 0)) return false;
    }
    return true;
}

// Where a picture drawn on the CPU lies in the frame: where it was drawn, or scaled from its own frame into the
// layer's picture rectangle; none when its place or size is not known.
std::optional<Rect4> live_layer_rect(const FramePictures& pictures, const std::string& key,
                                     const plan::LiveSource& live, const plan::Layer& layer, std::uint32_t w,
                                     std::uint32_t h) {
    const auto origin = pictures.origins.find(key);
    const auto size = pictures.sizes.find(key);
    if (origin == pictures.origins.end() || size == pictures.sizes.end()) return std::nullopt;
    Rect4 at{double(origin->second[0]), double(origin->second[1]), double(size->second[0]), double(size->second[1])};
    if (const auto scale = live_scale(live, layer, w, h)) {
        at = {layer.picture.x + at[0] * (*scale)[0], layer.picture.y + at[1] * (*scale)[1], at[2] * (*scale)[0],
              at[3] * (*scale)[1]};
    }
    return at;
}

}  // namespace

void Renderer::paint_layer(Encoder& encoder, const Target& target, const Target* under, const plan::Layer& layer,
                           const FramePictures& pictures, std::uint32_t w, std::uint32_t h, std::int64_t frame) {
    if (layer.samples && !layer.samples->layers.empty()) {
        const auto& samples = *layer.samples;
        auto paint_one = [&](Encoder& e, std::size_t i, const Target& scratch) {
            const auto& sample = samples.layers[i];
            if (!sample.samples) {
                paint_layer(e, scratch, under, sample, pictures, w, h, frame);
                return;
            }
            // Samples are one level deep: a sample's own samples would paint over the scratch being filled.
            plan::Layer single = sample;
            single.samples.reset();
            paint_layer(e, scratch, under, single, pictures, w, h, frame);
        };
        // A sample that is one draw of its picture is added straight into the sum at its weight: the same sum
        // without a cleared full-frame scratch and a second full-frame draw per sample.
        auto add_one = [&](Encoder& e, std::size_t i, const Target& sum, double weight) {
            const auto& sample = samples.layers[i];
            if (!one_draw(sample)) return false;
            const Tex* tex = texture_of(sample.source.key());
            if (!tex) return true;
            auto record = record_of(sample);
            record.additive = true;
            record.opacity *= weight;
            draw(e, sum, nullptr, *tex, record, w, h);
            return true;
        };
        paint_samples(encoder, target, under, samples.layers.size(), paint_one, samples.opacity, samples.blend, w, h,
                      add_one);
        return;
    }
    if (layer.shadow_only) {
        // The shadow takes the alpha of the picture it is cast from: an opaque one casts the shape's own.
        if (!layer.style) return;
        const Tex& opaque = solid(0, 0, 0, 255);
        const auto record = record_of(layer);
        for (const auto& s : {layer.style->shadow, layer.style->mask_shadow})
            if (s && s->alpha > 0) paint_shadow(encoder, target, opaque, record, *s, w, h);
        return;
    }
    const auto key = layer.source.key();
    const Tex* kept = texture_of(key);
    if (!kept) return;
    Tex picture = *kept;

    if (const auto* live = std::get_if<plan::LiveSource>(&layer.source.v)) {
        // Drawn on the CPU already placed in the frame: only its opacity and blend remain. One drawn in a frame of
        // its own size is laid scaled, that frame going to the layer's picture rectangle.
        const auto at = live_layer_rect(pictures, key, *live, layer, w, h);
        if (!at) return;
        auto d = LayerDraw::frame_filling(w, h, *at);
        d.opacity = layer.opacity;
        d.blend = layer.blend;
        draw(encoder, target, under, picture, d, w, h);
        return;
    }

    auto record = record_of(layer);
    if (layer.look) {
        picture = looked(encoder, picture, record, *layer.look, h, frame);
        record.picture = {0, 0, layer.box_w, layer.box_h};
        record.stabilize.reset();
        record.underlay = false;
    }
    if (layer.style) {
        if (const auto& s = layer.style->shadow; s && s->alpha > 0)
            paint_shadow(encoder, target, picture, record, *s, w, h);
        if (const auto& s = layer.style->mask_shadow; s && s->alpha > 0) {
            paint_shadow(encoder, target, picture, record, *s, w, h);
        }
    }
    if (layer.pose && layer.pose->blur > 0.01) {
        paint_pose_blurred(encoder, target, under, picture, record, layer.pose->blur, w, h);
    } else {
        draw(encoder, target, under, picture, record, w, h);
    }
}

}  // namespace kavro_render::gpu
