// Drawing one picture into a target, the blur and the mip passes.

#include <cmath>
#include <numbers>

#include "gpu/parts.h"

namespace kavro_render::gpu {
namespace {

// The layer shader's uniform block: 70 four-float vectors.
struct LayerBlock {
    std::array<float, 4> v[22]{};
    std::array<float, 4> poly[48]{};
};
static_assert(sizeof(LayerBlock) == 1120);

enum Field { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, PA, PB, PC };

void put(LayerBlock& u, Field f, double x, double y = 0, double z = 0, double w = 0) {
    u.v[f] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}

LayerBlock layer_block(const LayerDraw& d, std::uint32_t w, std::uint32_t h) {
    LayerBlock u;
    const double theta = d.rotation * 0.017453292519943295;
    double m00 = d.scale[0] * std::cos(theta), m01 = -d.scale[1] * std::sin(theta);
    double m10 = d.scale[0] * std::sin(theta), m11 = d.scale[1] * std::cos(theta);
    double cx = d.centre[0], cy = d.centre[1];
    if (d.pose) {
        const auto& [a, b, c, dd, e, f] = *d.pose;
        const double n00 = a * m00 + c * m10, n01 = a * m01 + c * m11;
        const double n10 = b * m00 + dd * m10, n11 = b * m01 + dd * m11;
        m00 = n00, m01 = n01, m10 = n10, m11 = n11;
        const double ncx = a * cx + c * cy + e, ncy = b * cx + dd * cy + f;
        cx = ncx, cy = ncy;
    }
    const double det = m00 * m11 - m01 * m10;
    put(u, A, w, h, cx, cy);
    // A degenerate box (a zero scale, or NaN from a broken transform) puts every pixel far outside it.
    if (!(std::abs(det) >= 1e-12) || !std::isfinite(det) || !std::isfinite(cx) || !std::isfinite(cy)) {
        put(u, B, 1e9, 0, 0, 1e9);
        put(u, A, w, h, -1e9, -1e9);
    } else {
        put(u, B, m11 / det, -m01 / det, -m10 / det, m00 / det);
    }
    put(u, C, d.box_w, d.box_h, d.flip_x ? 1 : 0, d.flip_y ? 1 : 0);
    put(u, D, d.picture[0], d.picture[1], d.picture[2], d.picture[3]);
    put(u, E, d.kept[0], d.kept[1], d.kept[2], d.kept[3]);
    put(u, F, d.opacity, d.underlay ? 1 : 0, static_cast<int>(d.blend), d.mask ? 1 : 0);
    if (d.mask) {
        const auto m = looks::mask_params(*d.mask, d.box_w, d.box_h);
        put(u, G, m.centre.first, m.centre.second, m.cos, m.sin);
        put(u, H, m.half.first, m.half.second, m.feather, m.radius);
        const std::vector<std::pair<double, double>>* outline = m.kind == 4   ? &looks::HEART()
                                                                : m.kind == 5 ? &looks::STAR()
                                                                              : nullptr;
        const auto points = outline ? std::min<std::size_t>(outline->size(), 48) : 0;
        put(u, I, m.kind, m.invert ? 1 : 0, static_cast<double>(points));
        for (std::size_t i = 0; i < points; ++i) {
            u.poly[i] = {static_cast<float>((*outline)[i].first), static_cast<float>((*outline)[i].second), 0, 0};
        }
    }
    if (d.stabilize) {
        const auto& s = *d.stabilize;
        put(u, J, s[0], s[1], s[2], s[3]);
        put(u, K, s[4], s[5]);
    } else {
        put(u, J, 1, 0, 0, 1);
    }
    if (d.reveal) {
        const auto& r = *d.reveal;
        // The shader's wipe codes start at 1; 0 is no reveal.
        put(u, L, static_cast<int>(r.from) + 1, r.amount);
        put(u, M, r.rect.x, r.rect.y, r.rect.w, r.rect.h);
        put(u, N, r.to_space[0], r.to_space[2], r.to_space[1], r.to_space[3]);
        put(u, O, r.to_space[4], r.to_space[5]);
    } else {
        put(u, N, 1, 0, 0, 1);
    }
    put(u, P, d.radius, d.shadow ? 1 : 0);
    if (d.shadow) put(u, Q, (*d.shadow)[0], (*d.shadow)[1], (*d.shadow)[2], (*d.shadow)[3]);
    if (d.stroke) {
        const auto& [colour, width] = *d.stroke;
        put(u, R, colour[0], colour[1], colour[2], colour[3]);
        put(u, S, width);
    }
    if (d.pin) {
        const auto& p = *d.pin;
        put(u, PA, p[0], p[1], p[2], 1);
        put(u, PB, p[3], p[4], p[5]);
        put(u, PC, p[6], p[7], p[8]);
    }
    return u;
}

}  // namespace

LayerDraw LayerDraw::frame_filling(double w, double h, const Rect4& picture) {
    LayerDraw d;
    d.box_w = w;
    d.box_h = h;
    d.centre = {w / 2, h / 2};
    d.picture = picture;
    d.kept = {0, 0, w, h};
    return d;
}

void Renderer::draw(Encoder& encoder, const Target& target, const Target* under, const Tex& picture, const LayerDraw& d,
                    std::uint32_t w, std::uint32_t h, std::optional<Colour> clear) {
    auto& p = *parts_;
    auto& e = encoder.impl();
    if (!picture.texture || !target.texture) return;

    // Drawn masks (pen, brush, text) read a bitmap of the box; until one is made they show everything.
    const Tex& mask_tex = p.no_mask;

    const bool copied = under && under->texture && d.blend != looks::Blend::Normal;
    if (copied) copy(encoder, target, *under);

    const auto block = layer_block(d, w, h);
    auto set = e.set(*p.layer.set_layout);
    e.prepare(*picture.texture);
    write_set(p.g, set,
              {{e.uniform(&block, sizeof block), {}, {}},
               {{}, *picture.texture->view, {}},
               {{}, {}, *p.sampler},
               {{}, *mask_tex.texture->view, {}},
               {{}, copied ? *under->texture->view : *p.dummy.texture->view, {}}});
    e.keep.push_back(picture.texture);
    e.keep.push_back(mask_tex.texture);
    const bool plain = !d.pin && !d.reveal && !d.mask && !d.stroke && !d.shadow;
    vk::Pipeline pipe = d.additive ? *p.add_pipe : copied ? *p.blend_pipe : plain ? *p.plain_pipe : *p.layer.pipeline;
    run_pass(e, *target.texture, 0, Pass{pipe, *p.layer.layout, set, clear});
}

void Renderer::blur_pass(Encoder& encoder, const Target& source, const Target& dest, std::array<float, 2> dir,
                         double sigma) {
    auto& p = *parts_;
    auto& e = encoder.impl();
    struct {
        float dir[2];
        float sigma;
        float reach;
    } block{{dir[0], dir[1]}, static_cast<float>(sigma), std::ceil(3.0f * static_cast<float>(sigma))};
    // A blur wider than any target is pointless and would make the shader loop for ever.
    block.reach = std::min(block.reach, 4096.0f);
    if (!(block.sigma > 0) || !std::isfinite(block.sigma)) return;
    auto set = e.set(*p.blur.set_layout);
    e.prepare(*source.texture);
    write_set(p.g, set,
              {{e.uniform(&block, sizeof block), {}, {}}, {{}, *source.texture->view, {}}, {{}, {}, *p.sampler}});
    e.keep.push_back(source.texture);
    run_pass(e, *dest.texture, 0, Pass{*p.blur.pipeline, *p.blur.layout, set, Colour{0, 0, 0, 0}});
}

void Renderer::mips_into(Encoder& encoder, const Tex& texture, std::uint32_t levels) {
    auto& p = *parts_;
    auto& e = encoder.impl();
    if (!texture.texture) return;
    levels = std::min(levels, texture.texture->levels);
    for (std::uint32_t i = 1; i < levels; ++i) {
        auto set = e.set(*p.mip.set_layout);
        write_set(p.g, set, {{{}, e.level(*texture.texture, i - 1), {}}, {{}, {}, *p.sampler}});
        run_pass(e, *texture.texture, i, Pass{*p.mip.pipeline, *p.mip.layout, set, Colour{0, 0, 0, 0}});
    }
    if (levels > 1) e.keep.push_back(texture.texture);
}

}  // namespace kavro_render::gpu
