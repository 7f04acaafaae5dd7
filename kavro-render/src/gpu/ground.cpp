// Painting the ground: a colour, a picture fitted to cover the frame, or the blurred fit background.

#include <cmath>

#include "gpu/parts.h"
#include "kavro_render/gpu/ground.h"

namespace kavro_render::gpu {

using Pair2 = std::array<double, 2>;

// Sizes the blur at an eighth of the frame, padded on each side by twice the radius. Levels other
// than 1, 3 and 4 take the 0.04 factor. A 1920 × 1080 frame then gives 240 × 135, radius 5, margin
// 10 and a padded size of 260 × 155.
BlurGround blur_ground(double w, double h, int level) {
    const double factor = level == 1 ? 0.02 : level == 3 ? 0.07 : level == 4 ? 0.11 : 0.04;
    BlurGround g;
    // std::round rounds halves away from zero, as the sizes here need (12.5 gives 13).
    g.small_w = std::max(std::round(w * 0.125), 2.0);
    g.small_h = std::max(std::round(h * 0.125), 2.0);
    // At least 1, because blur_pass returns without drawing when its sigma is not positive.
    g.radius = std::max(std::round(std::min(g.small_w, g.small_h) * factor), 1.0);
    g.margin = 2 * g.radius;
    g.blur_w = g.small_w + 2 * g.margin;
    g.blur_h = g.small_h + 2 * g.margin;
    // Scales the part inside the margin to the frame exactly, so the margin falls outside it: the
    // 260 × 155 example lands at {-80, -80, 2080, 1240}.
    g.placed = {-g.margin * w / g.small_w, -g.margin * h / g.small_h, g.blur_w * w / g.small_w,
                g.blur_h * h / g.small_h};
    return g;
}

// The larger scale fills both sides and the overhang is split evenly: 1000 × 1000 in 1920 × 1080
// scales by 1.92 to {0, -420, 1920, 1920}. Only the ratio of pw to ph matters.
Rect4 cover_fit(double pw, double ph, double w, double h) {
    // The negated test also catches NaN; the picture is then stretched over the whole frame.
    if (!(pw > 0) || !(ph > 0)) return {0, 0, w, h};
    const double s = std::max(w / pw, h / ph);
    return {(w - pw * s) / 2, (h - ph * s) / 2, pw * s, ph * s};
}

void Renderer::paint_cover(Encoder& encoder, const Target& target, const Tex& picture, double pw, double ph,
                           std::uint32_t w, std::uint32_t h) {
    draw(encoder, target, nullptr, picture, LayerDraw::frame_filling(w, h, cover_fit(pw, ph, w, h)), w, h);
}

void Renderer::paint_blur_ground(Encoder& encoder, const Target& target, const Tex& picture, double pw, double ph,
                                 int level, std::uint32_t w, std::uint32_t h) {
    auto& p = *parts_;
    const auto g = blur_ground(w, h, level);
    const auto bw = static_cast<std::uint32_t>(g.blur_w), bh = static_cast<std::uint32_t>(g.blur_h);
    // The pair is kept between calls. A new level can change the margin, so it may remake the pair
    // even at the same frame size.
    if (!p.blur_targets || p.blur_size != std::array{bw, bh}) {
        p.blur_targets = std::pair{this->target(encoder, bw, bh), this->target(encoder, bw, bh)};
        p.blur_size = {bw, bh};
    }
    auto& [a, b] = *p.blur_targets;
    // Fitted to the padded size, so the margin holds picture too. The clear removes what an
    // earlier call left.
    draw(encoder, a, nullptr, picture, LayerDraw::frame_filling(bw, bh, cover_fit(pw, ph, bw, bh)), bw, bh,
         Colour{0, 0, 0, 0});
    blur_pass(encoder, a, b, {1, 0}, g.radius);
    // The second direction reads the first one's result and writes back, so the finished blur is
    // in a.
    blur_pass(encoder, b, a, {0, 1}, g.radius);
    draw(encoder, target, nullptr, a.tex(), LayerDraw::frame_filling(w, h, g.placed), w, h);
    draw(encoder, target, nullptr, solid(0, 0, 0, g.darkening),
         LayerDraw::frame_filling(w, h, {0, 0, double(w), double(h)}), w, h);
}

// Colour and black grounds are painted only when side is set; image and blur grounds ignore it.
void Renderer::paint_ground(Encoder& encoder, const Target& target, const plan::Ground& ground,
                            const FramePictures& pictures, std::uint32_t w, std::uint32_t h, bool side) {
    const Rect4 whole{0, 0, double(w), double(h)};
    // The picture of a picture ground and its size: the size it was uploaded at this render, else the plan's.
    auto picture_of = [&](const plan::Source& source, const plan::Pair& size) -> std::optional<std::pair<Tex, Pair2>> {
        const auto key = source.key();
        const Tex* tex = texture_of(key);
        // Without a texture nothing is painted and the target keeps its contents.
        if (!tex) return std::nullopt;
        auto it = pictures.sizes.find(key);
        if (it != pictures.sizes.end()) return std::pair{*tex, Pair2{double(it->second[0]), double(it->second[1])}};
        return std::pair{*tex, Pair2{size.first, size.second}};
    };
    if (const auto* c = std::get_if<plan::GroundColor>(&ground)) {
        if (side)
            draw(encoder, target, nullptr, solid(c->r, c->g, c->b, 255), LayerDraw::frame_filling(w, h, whole), w, h);
    } else if (std::holds_alternative<plan::GroundBlack>(ground)) {
        if (side) draw(encoder, target, nullptr, solid(0, 0, 0, 255), LayerDraw::frame_filling(w, h, whole), w, h);
    } else if (const auto* g = std::get_if<plan::GroundImage>(&ground)) {
        if (auto pic = picture_of(g->source, g->size)) {
            paint_cover(encoder, target, pic->first, pic->second[0], pic->second[1], w, h);
        }
    } else if (const auto* g = std::get_if<plan::GroundBlur>(&ground)) {
        if (auto pic = picture_of(g->source, g->size)) {
            paint_blur_ground(encoder, target, pic->first, pic->second[0], pic->second[1], g->level, w, h);
        }
    }
}

}  // namespace kavro_render::gpu
