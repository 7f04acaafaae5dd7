// Painting a layer's shadows, its pose blur and its motion-blur samples.

#include <cmath>

#include "gpu/parts.h"

namespace kavro_render::gpu {
namespace {

// Moves a record on the target: through its pose's translation when it has one, else its centre.
void shift(LayerDraw& d, double dx, double dy) {
    if (d.pose) {
        (*d.pose)[4] += dx;
        (*d.pose)[5] += dy;
    } else {
        d.centre[0] += dx;
        d.centre[1] += dy;
    }
}

// Returns the kept pair of targets and remakes it only when the requested size differs from the
// last one. The request is remembered as given, while the textures are at least 1 × 1. Whatever
// the last pass left is still in them, so the first pass of each user has to clear.
std::pair<Target, Target> scratch(Renderer& r, Encoder& e, std::optional<std::pair<Target, Target>>& pair,
                                  std::array<std::uint32_t, 2>& size, std::uint32_t w, std::uint32_t h) {
    if (!pair || size != std::array{w, h}) {
        pair = std::pair{r.target(e, std::max(w, 1u), std::max(h, 1u)), r.target(e, std::max(w, 1u), std::max(h, 1u))};
        size = {w, h};
    }
    return *pair;
}

// Clamped before the cast, since turning a negative or oversized double into an unsigned integer
// is undefined. The upper bound also limits how far a wide blur can enlarge the scratch targets.
std::uint32_t margin_px(double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 4096.0)); }

}  // namespace

// Lengths follow the frame's shorter side, so a shadow keeps its proportions at other output
// sizes. On 1920 × 1080 a blur of 50 gives a deviation of 1080 × 0.5 × 0.04 = 21.6 and a margin of
// ceil(64.8) = 65 pixels. The angle is in degrees, with 0 pointing along +x.
ShadowSpread shadow_spread(const kavro_core::style::Shadow& shadow, std::uint32_t w, std::uint32_t h) {
    const double side = std::min(w, h);
    const double r = side * shadow.blur / 100 * 0.04;
    const double o = side * shadow.distance / 100 * 0.08;
    const double angle = shadow.angle * 0.017453292519943295;
    return {r, margin_px(std::ceil(3 * r)), o * std::cos(angle), o * std::sin(angle)};
}

// Halves for as long as the reduced deviation stays at or above REDUCED_SIGMA, five times at the
// most (1/32 of the size). A sigma of eight times REDUCED_SIGMA gives three halvings.
int blur_halvings(double sigma) {
    int halvings = 0;
    while (halvings < 5 && sigma / std::ldexp(1.0, halvings + 1) >= Renderer::REDUCED_SIGMA) ++halvings;
    return halvings;
}

// The result ends in `a` on both paths. `b` is only working space: the small blur overwrites it
// and the reduced one leaves it untouched, so callers must not read it afterwards.
void Renderer::blur_both(Encoder& encoder, const Target& a, const Target& b, double sigma, std::uint32_t w,
                         std::uint32_t h) {
    // Each halving averages 2 × 2 pixels (a linear sample between them) and halves the deviation; three
    // deviations of the reduced blur still span many of its pixels, so scaling back shows no steps.
    const int halvings = blur_halvings(sigma);
    if (halvings == 0) {
        blur_pass(encoder, a, b, {1, 0}, sigma);
        blur_pass(encoder, b, a, {0, 1}, sigma);
        return;
    }
    auto& levels = parts_->halved_targets;
    // Grown before the loop, because `from` points at elements of this container and a resize in
    // between could leave it dangling.
    if (levels.size() < static_cast<std::size_t>(halvings)) levels.resize(halvings);
    const Target* from = &a;
    double from_w = w, from_h = h;  // the picture's extent in `from`
    for (int i = 0; i < halvings; ++i) {
        const double pw = from_w / 2, ph = from_h / 2;
        const std::uint32_t lw = std::max(1u, static_cast<std::uint32_t>(std::ceil(pw)));
        const std::uint32_t lh = std::max(1u, static_cast<std::uint32_t>(std::ceil(ph)));
        auto& [size, pair] = levels[i];
        if (!pair.first.texture || size != std::array{lw, lh}) {
            pair = {target(encoder, lw, lh), target(encoder, lw, lh)};
            size = {lw, lh};
        }
        // Cleared to transparent because a kept level still holds an earlier blur, and the picture
        // may cover its last column or row only in part.
        draw(encoder, pair.first, nullptr, from->tex(), LayerDraw::frame_filling(lw, lh, {0, 0, pw, ph}), lw, lh,
             Colour{0, 0, 0, 0});
        from = &pair.first;
        from_w = pw;
        from_h = ph;
    }
    auto& [size, pair] = levels[halvings - 1];
    const double reduced = sigma / std::ldexp(1.0, halvings);
    blur_pass(encoder, pair.first, pair.second, {1, 0}, reduced);
    blur_pass(encoder, pair.second, pair.first, {0, 1}, reduced);
    // The reduced target holds the picture in its first from_w × from_h pixels: laid so they cover w × h again.
    const double scale = std::ldexp(1.0, halvings);
    // With one halving, a width of 1081 becomes a picture 540.5 wide in a level of 541. Laying
    // that level 1082 wide brings the picture back to 1081, and the surplus falls outside the
    // target.
    draw(encoder, a, nullptr, pair.first.tex(),
         LayerDraw::frame_filling(w, h, {0, 0, double(size[0]) * scale, double(size[1]) * scale}), w, h,
         Colour{0, 0, 0, 0});
    (void)b;
}

// The shadow and the pose blur share this pair, so a result in it must be drawn onward before the
// other one runs. Both do so before they return.
std::pair<Target, Target> Renderer::pose_scratch(Encoder& encoder, std::uint32_t w, std::uint32_t h) {
    return scratch(*this, encoder, parts_->pose_targets, parts_->pose_size, w, h);
}

void Renderer::paint_shadow(Encoder& encoder, const Target& target, const Tex& picture, const LayerDraw& record,
                            const kavro_core::style::Shadow& shadow, std::uint32_t w, std::uint32_t h) {
    const auto spread = shadow_spread(shadow, w, h);
    const double r = spread.sigma;
    const auto p = spread.margin;
    auto [a, b] = pose_scratch(encoder, w + 2 * p, h + 2 * p);
    auto copy = record;
    copy.shadow = std::array<float, 4>{float(shadow.rgb[0]), float(shadow.rgb[1]), float(shadow.rgb[2]),
                                       float(shadow.alpha / 100)};
    // The copy is drawn alone onto an empty scratch target with nothing under it, so the layer's
    // own blend and additive mode are dropped.
    copy.blend = kavro_core::looks::Blend::Normal;
    copy.additive = false;
    // The scratch target starts `p` pixels left of and above the frame. With a margin of 65 and dx
    // of 10, a point at x = 0 is drawn at 75, and laying the scratch at -65 puts it at 10.
    shift(copy, p + spread.dx, p + spread.dy);
    draw(encoder, a, nullptr, picture, copy, w + 2 * p, h + 2 * p, Colour{0, 0, 0, 0});
    if (r > 0.01) blur_both(encoder, a, b, r, w + 2 * p, h + 2 * p);
    const double pp = p;
    draw(encoder, target, nullptr, a.tex(), LayerDraw::frame_filling(w, h, {-pp, -pp, w + 2 * pp, h + 2 * pp}), w, h);
}

void Renderer::paint_pose_blurred(Encoder& encoder, const Target& target, const Target* under, const Tex& picture,
                                  const LayerDraw& record, double blur, std::uint32_t w, std::uint32_t h) {
    // Written as a negation so that a NaN blur also takes the plain draw.
    if (!(blur > 0.01)) {
        draw(encoder, target, under, picture, record, w, h);
        return;
    }
    const auto d = margin_px(std::ceil(3 * blur));
    const std::uint32_t P = 2 * d;
    auto [a, b] = pose_scratch(encoder, w + P, h + P);
    auto copy = record;
    // Opacity, blend and reveal are taken off here and applied once when the blurred picture is
    // laid down. Left on, an opacity of 0.5 would count twice and give 0.25, and the reveal's edge
    // would be blurred too.
    copy.opacity = 1;
    copy.blend = kavro_core::looks::Blend::Normal;
    copy.reveal.reset();
    if (!copy.pose) copy.pose = Affine{1, 0, 0, 1, 0, 0};
    shift(copy, d, d);
    draw(encoder, a, nullptr, picture, copy, w + P, h + P, Colour{0, 0, 0, 0});
    blur_both(encoder, a, b, blur, w + P, h + P);
    const double dd = d;
    auto laid = LayerDraw::frame_filling(w, h, {-dd, -dd, double(w + P), double(h + P)});
    laid.opacity = record.opacity;
    laid.blend = record.blend;
    laid.reveal = record.reveal;
    draw(encoder, target, under, a.tex(), laid, w, h);
}

// Averages `n` samples: each is added to `sum` with weight 1/n, and the sum is then laid down
// once. With n = 4, a pixel fully covered in three samples ends at an alpha of 0.75.
void Renderer::paint_samples(Encoder& encoder, const Target& target, const Target* under, std::size_t n,
                             const std::function<void(Encoder&, std::size_t, const Target&)>& paint_one, double opacity,
                             kavro_core::looks::Blend blend, std::uint32_t w, std::uint32_t h,
                             const std::function<bool(Encoder&, std::size_t, const Target&, double)>& add_one) {
    if (n == 0) return;
    // This pair is separate from the pose pair, so `paint_one` may use the pose scratch without
    // harming the sum. It must not call paint_samples itself, which would share this pair.
    auto [sample, sum] = scratch(*this, encoder, parts_->sample_targets, parts_->sample_size, w, h);
    clear_pass(encoder, sum, {0, 0, 0, 0});
    const Rect4 whole{0, 0, double(w), double(h)};
    for (std::size_t i = 0; i < n; ++i) {
        // `add_one` may put a sample straight into the sum with its weight. When it returns false
        // it must have drawn nothing there, or the sample counts twice.
        if (add_one && add_one(encoder, i, sum, 1.0 / static_cast<double>(n))) continue;
        clear_pass(encoder, sample, {0, 0, 0, 0});
        paint_one(encoder, i, sample);
        auto add = LayerDraw::frame_filling(w, h, whole);
        add.additive = true;
        add.opacity = 1.0 / static_cast<double>(n);
        draw(encoder, sum, nullptr, sample.tex(), add, w, h);
    }
    auto laid = LayerDraw::frame_filling(w, h, whole);
    laid.opacity = opacity;
    laid.blend = blend;
    draw(encoder, target, under, sum.tex(), laid, w, h);
}

}  // namespace kavro_render::gpu
