// Which frames the CPU draws, and how a plan is split where the GPU's work begins: the layers, looks and passes
// whose drawing on the CPU is exactly what the renderer would draw.
#include "kavro_render/gpu/renderer.h"
#include "kavro_render/lab/cross_fade.h"
#include "kavro_render/screen.h"

#include "cpu_parts.h"

#include <algorithm>
#include <cmath>

namespace kavro_render::frames {

namespace plan = kavro_render::plan;
using kavro_render::gpu::LEAST_UNMIPPED;
using sources::Pixels;

namespace {

// Whether the CPU draws a layer's look: none, or one that reads nothing but each pixel's colour, drawn over its
// picture once that is sampled into the frame.
bool cpu_look(const plan::Layer& l) { return !l.look || colour_look(*l.look); }

// The layer as it is placed, its look left aside: a look the CPU draws colours the picture and moves nothing.
plan::Layer unlooked(const plan::Layer& l) {
    plan::Layer placed = l;
    placed.look.reset();
    return placed;
}

// Whether a layer's box is the frame itself, centred in it and unscaled.
bool at_frame_place(const plan::Layer& l, double w, double h) {
    return l.box_w == w && l.box_h == h && l.centre == plan::Pair{w / 2, h / 2} && l.scale == plan::Pair{1, 1};
}

bool is_black(const std::optional<plan::Ground>& g) { return !g || std::holds_alternative<plan::GroundBlack>(*g); }

// A picture drawn on the CPU already placed in the frame (a caption page), laid plainly over what is below: the
// renderer does nothing else with such a layer.
bool placed_on_top(const plan::Layer& l) {
    return std::holds_alternative<plan::LiveSource>(l.source.v) && !l.samples && l.opacity == 1 &&
           l.blend == kavro_core::looks::Blend::Normal;
}

// A layer of the frame that shows such a picture as it was drawn, texel for pixel (a recording's pointer and keys):
// laid over the planes, it is what the renderer would draw.
bool laid_as_drawn(const plan::Layer& l, double w, double h) {
    const rects::Rect frame{0, 0, w, h};
    return placed_on_top(l) && at_frame_place(l, w, h) && l.rotation == 0 && l.picture == frame && l.kept == frame &&
           !l.flip.first && !l.flip.second && !l.mask && !l.underlay && !l.inner && !l.look && !l.pose && !l.style;
}

// A live picture drawn in a frame of its own (a device drawn once for a moving zoom), laid plainly over the frame
// scaled into the layer's picture rectangle, no smaller than the renderer samples at its full size: laid over what
// is below by bilinear samples as the renderer takes them, it is what the renderer would draw.
bool laid_scaled(const plan::Layer& l, double w, double h) {
    const rects::Rect frame{0, 0, w, h};
    const auto* live = std::get_if<plan::LiveSource>(&l.source.v);
    if (live == nullptr || !live->draw || !placed_on_top(l)) return false;
    const auto [fw, fh] = live->draw->frame;
    if (fw == 0 || fh == 0 || (fw == w && fh == h)) return false;
    return at_frame_place(l, w, h) && l.rotation == 0 && l.kept == frame && l.picture.w >= LEAST_UNMIPPED * fw &&
           l.picture.h >= LEAST_UNMIPPED * fh && !l.flip.first && !l.flip.second && !l.mask && !l.underlay &&
           !l.inner && !l.look && !l.pose && !l.style;
}

// Whether the CPU scales a layer's picture into the frame at any size it comes: a clip's or a still's where the GPU
// is the software one, which scales no faster than the CPU; else none, a recording being scaled only where its shape
// says (zoomed past the frame, or framed on a ground). Which pictures the CPU scales is decided here alone.
bool any_size(const plan::Layer& l, Scaling scaling) {
    return scaling == Scaling::Pictures && (std::holds_alternative<plan::ClipSource>(l.source.v) ||
                                            std::holds_alternative<plan::PictureSource>(l.source.v));
}

// Whether a layer's picture is one the CPU samples into the frame: a clip's, or one it scales at any size.
bool sampled_source(const plan::Layer& l, Scaling scaling) {
    return std::holds_alternative<plan::ClipSource>(l.source.v) || any_size(l, scaling);
}

// A picture the CPU samples (`sampled_source`) drawn by nothing but sampling it into its picture rectangle and
// rounding its kept one, placed plainly in the frame: no flip, no mix and no shadow of a mask. Its own shadow falls
// under it, hidden but where what lies under it shows: drawn there with that (`split_under`). A shadow of its mask is
// left to the renderer.
bool sampled_plainly(const plan::Layer& l, double w, double h, Scaling scaling) {
    const auto* clip = std::get_if<plan::ClipSource>(&l.source.v);
    if (!sampled_source(l, scaling) || (clip && clip->mix && *clip->mix != plan::Mix{}) || l.flip.first ||
        l.flip.second)
        return false;
    if (l.style && l.style->mask_shadow && l.style->mask_shadow->alpha > 0) return false;
    if (!l.look) return kavro_render::screen::placed_plainly(l, w, h);
    return cpu_look(l) && kavro_render::screen::placed_plainly(unlooked(l), w, h);
}

// Whether `outer` holds all of `inner`.
bool holds(const rects::Rect& outer, const rects::Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

// A picture the CPU scales at any size, laid as the renderer lays a layer that it neither turns nor bends nor reads
// under: sampled into its picture rectangle, flipped either way, cut to its kept rectangle (a crop), its box scaled
// and moved in the frame, at its opacity, over what lies under it (the ground, or black where the picture lays black
// under itself, which then shows only along the edges it shares with its kept part). A flipped picture's frame is
// mirrored whole, which keeps the 2 × 2 blocks of 4:2:0 only where the frame's sides are even.
bool scaled_as_placed(const plan::Layer& l, double w, double h, Scaling scaling) {
    const auto* clip = std::get_if<plan::ClipSource>(&l.source.v);
    if (!any_size(l, scaling) || (clip && clip->mix && *clip->mix != plan::Mix{}) || l.style || l.mask ||
        !cpu_look(l) || l.samples || l.blend != kavro_core::looks::Blend::Normal ||
        !(l.opacity > 0 && l.opacity <= 1) || !(l.picture.w > 0 && l.picture.h > 0) || !placed_in_frame(l, w, h))
        return false;
    if ((l.flip.first && std::fmod(w, 2) != 0) || (l.flip.second && std::fmod(h, 2) != 0)) return false;
    // The renderer colours a picture in its box and samples the coloured box into the frame: a look over a box placed
    // smaller or moved is drawn in those two steps, its box opaque, so that the second samples nothing but colours.
    if (const auto box = boxed(l, w, h))
        return scaled_fit(box->fill, box->w, box->h, scaling) == Fit::Fills &&
               scaled_as_placed(box->laid, w, h, scaling);
    return !l.underlay || holds(l.picture, l.kept);
}

// A recording framed on a ground of its own (a backdrop), lying in the frame at least in part: at rest, its picture
// whole within the frame; while a zoom ramps in or out, or moves it with an edge in sight, reaching past the frame on
// some sides. Its kept rectangle is the picture's, so that the shader's two edges are one. All the frame around its
// rounded box is what lies under it, which stays while the box does.
bool framed_on_ground(const plan::Layer& l, double w, double h, Scaling scaling) {
    const rects::Rect& r = l.picture;
    return sampled_plainly(l, w, h, scaling) && r.w > 0 && r.h > 0 && r.x < w && r.y < h && r.x + r.w > 0 &&
           r.y + r.h > 0 && l.kept == r;
}

// A plain full-frame picture, or one under its own colour-only engine grade. A picture larger than the frame (the
// player's frame is smaller than its clips) comes from the frame sources at the frame's size; one that comes at
// any other size is drawn by the GPU (`fetch_cpu`), but one the CPU scales as it is placed (`scaled_fit`) is scaled
// into the frame as it comes (on black where it does not hide the frame: its ground is black, as `cpu_sources` and
// `base_sources` ask).
bool cpu_layer(const plan::Layer& l, double w, double h, Scaling scaling) {
    if (scaled_fit(l, w, h, scaling)) return true;
    if (!cpu_look(l)) return false;
    plan::Layer bare = l;
    bare.look.reset();
    bare.mask.reset();
    if (bare.size.first >= w && bare.size.second >= h) bare.size = {w, h};
    return plan::plain_full_frame(bare, w, h);
}

// A transition that mixes its two sides evenly over the frame by its progress: the built-in dissolve, or a library
// program that is nothing but that mix.
bool cross_fades(const plan::TransitionPlan& t) {
    if (std::holds_alternative<plan::MixClassic>(t.mix)) return t.kind == "dissolve";
    const auto* lab = std::get_if<plan::MixLab>(&t.mix);
    return lab != nullptr && lab->imp && kavro_render::lab::is_cross_fade(*lab->imp);
}

// The pictures of the frame below its top layers, in drawing order; none when they are not CPU-drawable.
std::optional<std::vector<const plan::Source*>> base_sources(const plan::FramePlan& p, double w, double h,
                                                             Scaling scaling) {
    std::vector<const plan::Source*> out;
    if (p.transition) {
        const auto& t = *p.transition;
        if (!p.layers.empty() || !cross_fades(t) || !is_black(t.from.ground) || !is_black(t.to.ground))
            return std::nullopt;
        for (const auto* side : {&t.from, &t.to}) {
            if (!side->layer) continue;
            if (!cpu_layer(*side->layer, w, h, scaling)) return std::nullopt;
            // A masked incoming side on no ground of its own lets the outgoing side show whole where the mask leaves
            // it clear: the dissolve is then drawn pixel by pixel (`mix_covered`); a library program's mix is not.
            if (side == &t.to && side->layer->mask && !side->ground && !std::holds_alternative<plan::MixClassic>(t.mix))
                return std::nullopt;
            out.push_back(&side->layer->source);
        }
        return out;
    }
    if (p.layers.size() > 1) return std::nullopt;
    if (p.layers.size() == 1) {
        // A picture fitted in the frame alone is split (`split_plan`): the black around it is then laid as the frame
        // is drawn, apart from its reading, as around any fitted picture.
        const plan::Layer& only = p.layers.front();
        if (!cpu_layer(only, w, h, scaling) || scaled_fit(only, w, h, scaling) == Fit::OnBlack) return std::nullopt;
        out.push_back(&only.source);
    }
    return out;
}

// Whether a layer is laid over what lies below it by "over" alone, without reading it.
bool composites_normally(const plan::Layer& l) {
    return l.blend == kavro_core::looks::Blend::Normal &&
           (!l.samples || l.samples->blend == kavro_core::looks::Blend::Normal);
}

}  // namespace

std::optional<std::vector<CpuEffect>> cpu_effects(const plan::FramePlan& p) {
    std::vector<CpuEffect> out;
    for (const auto& pass : p.all_looks) {
        const auto* draw = std::get_if<effects::QmDraw>(&pass);
        auto effect = draw != nullptr ? CpuEffect::of(*draw, p.width, p.height) : std::nullopt;
        if (!effect) return std::nullopt;
        out.push_back(std::move(*effect));
    }
    return out;
}

constexpr std::size_t SATURATION = *colour::adjust::index("saturation");

std::optional<float> cpu_saturation(const plan::FramePass& pass) {
    const auto* look = std::get_if<plan::LayerLook>(&pass);
    if (look == nullptr) return std::nullopt;
    plan::LayerLook only;
    only.params[SATURATION] = look->params[SATURATION];
    const float s = only.params[SATURATION];
    if (!(*look == only) || !(s >= -1) || !std::isfinite(s)) return std::nullopt;
    return s;
}

std::optional<plan::Layer> placed_in_frame(const plan::Layer& l, double w, double h) {
    const auto [sx, sy] = l.scale;
    if (l.rotation != 0 || l.inner || l.pose || !(sx > 0 && sy > 0) || !std::isfinite(sx) || !std::isfinite(sy))
        return std::nullopt;
    if (at_frame_place(l, w, h) && !l.flip.first && !l.flip.second) return l;
    // As the layer shader maps the frame into the box: a pixel of the box lies at the centre plus its offset from the
    // box's centre, scaled.
    const auto [cx, cy] = l.centre;
    const auto in_frame = [&](const rects::Rect& r) {
        return rects::Rect{cx + sx * (r.x - l.box_w / 2), cy + sy * (r.y - l.box_h / 2), sx * r.w, sy * r.h};
    };
    plan::Layer out = l;
    out.box_w = w;
    out.box_h = h;
    out.centre = {w / 2, h / 2};
    out.scale = {1, 1};
    out.picture = in_frame(l.picture);
    out.kept = in_frame(l.kept);
    // The shader reads a flipped picture at the box's point mirrored about its centre; the kept part stays.
    if (l.flip.first) out.picture.x = 2 * cx - out.picture.x - out.picture.w;
    if (l.flip.second) out.picture.y = 2 * cy - out.picture.y - out.picture.h;
    return out;
}

std::optional<Boxed> boxed(const plan::Layer& l, double w, double h) {
    if (!l.look || at_frame_place(l, w, h)) return std::nullopt;
    // The box's target as the renderer sizes it: whole pixels, at least one a side.
    const auto px = [](double v) {
        return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(std::clamp(v, 0.0, 16384.0))));
    };
    Boxed b;
    b.w = px(l.box_w);
    b.h = px(l.box_h);
    const double sx = b.w / std::max(l.box_w, 1e-9), sy = b.h / std::max(l.box_h, 1e-9);
    b.fill = l;
    b.fill.box_w = b.w;
    b.fill.box_h = b.h;
    b.fill.centre = {b.w / 2.0, b.h / 2.0};
    b.fill.scale = {1, 1};
    b.fill.picture = rects::Rect{l.picture.x * sx, l.picture.y * sy, l.picture.w * sx, l.picture.h * sy};
    b.fill.kept = rects::Rect{0, 0, double(b.w), double(b.h)};
    b.fill.flip = {false, false};
    b.fill.opacity = 1;
    b.fill.style.reset();
    // The coloured box takes the picture's place; what the picture lays black under itself is in it already.
    b.laid = l;
    b.laid.look.reset();
    b.laid.picture = rects::Rect{0, 0, l.box_w, l.box_h};
    b.laid.underlay = false;
    return b;
}

std::optional<plan::Layer> laid_in_frame(const plan::Layer& l, double w, double h) {
    const auto box = boxed(l, w, h);
    return placed_in_frame(box ? box->laid : l, w, h);
}

std::optional<Fit> scaled_fit(const plan::Layer& l, double w, double h, Scaling scaling) {
    if (!scaled_as_placed(l, w, h, scaling)) return std::nullopt;
    const plan::Layer placed = *laid_in_frame(l, w, h);
    const rects::Rect frame{0, 0, w, h};
    return l.opacity == 1 && holds(placed.picture, frame) && holds(placed.kept, frame) ? Fit::Fills : Fit::OnBlack;
}

std::optional<std::vector<const plan::Source*>> cpu_sources(const plan::FramePlan& p, Scaling scaling) {
    const double w = p.width, h = p.height;
    if (!std::holds_alternative<plan::GroundBlack>(p.ground) || !p.main_looks.empty() || !cpu_effects(p) ||
        !std::all_of(p.top.begin(), p.top.end(), placed_on_top))
        return std::nullopt;
    auto out = base_sources(p, w, h, scaling);
    if (!out) return std::nullopt;
    for (const auto& l : p.top) out->push_back(&l.source);
    return out;
}

bool scaled_fill(const plan::Layer& l, double w, double h, Scaling scaling) {
    // Enlarged past the frame along both sides, a recording zoomed in; any picture scaled plainly into the frame
    // where the CPU scales those too.
    constexpr double PAST = 1 + 1e-6;
    return sampled_plainly(l, w, h, scaling) && kavro_render::screen::fills_frame(l.look ? unlooked(l) : l, w, h) &&
           ((l.picture.w > PAST * w && l.picture.h > PAST * h) || scaled_as_placed(l, w, h, scaling));
}

bool scaled_cover(const plan::Layer& l, double w, double h, Scaling scaling) {
    return scaled_fill(l, w, h, scaling) && kavro_render::screen::covers_frame(l.look ? unlooked(l) : l, w, h);
}

std::optional<rects::Rect> laid_at(const plan::Layer& layer, const Pixels& picture, double w, double h) {
    const auto* live = std::get_if<plan::LiveSource>(&layer.source.v);
    if (live == nullptr || !live->draw || !laid_scaled(layer, w, h)) return std::nullopt;
    // As the renderer lays it: the picture's own frame goes to the layer's picture rectangle.
    const double sx = layer.picture.w / live->draw->frame.first, sy = layer.picture.h / live->draw->frame.second;
    const double ox = picture.origin ? (*picture.origin)[0] : 0, oy = picture.origin ? (*picture.origin)[1] : 0;
    return rects::Rect{layer.picture.x + ox * sx, layer.picture.y + oy * sy, picture.width * sx, picture.height * sy};
}

namespace {

using LayerAt = std::vector<plan::Layer>::const_iterator;

bool casts_shadow(const plan::Layer& l) { return l.style && l.style->shadow && l.style->shadow->alpha > 0; }

// The shadow a scaled picture casts, alone: the same place and shape with no picture to read, so that it stays the
// same from frame to frame while the picture's place does.
plan::Layer shadow_of(const plan::Layer& scaled) {
    plan::Layer shadow = scaled;
    shadow.source = plan::Source{};
    shadow.look.reset();
    shadow.shadow_only = true;
    return shadow;
}

// What a scaled picture leaves showing at its corners, drawn once beneath it. Pictures drawn in frame pixels over the
// ground (a device frame held in place) are laid into the corners by the CPU: the GPU then draws the ground alone,
// once for as long as it stays, however the device moves. The picture's own shadow falls over all under it, and is
// drawn with it by the GPU.
void split_under(const plan::FramePlan& p, LayerAt above, Split& s) {
    plan::FramePlan under;
    under.width = p.width;
    under.height = p.height;
    under.frame = p.frame;
    under.ground = p.ground;
    const bool shadow = casts_shadow(*above);
    if (!shadow && std::all_of(p.layers.begin(), above, [&](const auto& l) {
            return laid_as_drawn(l, p.width, p.height) || laid_scaled(l, p.width, p.height);
        }))
        s.under_laid.assign(p.layers.begin(), above);
    else
        under.layers.assign(p.layers.begin(), above);
    if (shadow) under.layers.push_back(shadow_of(*above));
    s.under = std::move(under);
}

// The scaled picture, once scaled into the frame, as a plain full-frame picture over black.
plan::Layer full_frame_layer(const plan::Layer& scaled, double w, double h) {
    plan::Layer plain = scaled;
    plain.size = {w, h};
    plain.picture = plain.kept = rects::Rect{0, 0, w, h};
    plain.style.reset();
    plain.underlay = false;
    // Its flips and its opacity were worked into the scaled picture and what is laid around it, and it comes
    // coloured by its look (`fetch`).
    plain.flip = {false, false};
    plain.opacity = 1;
    plain.look.reset();
    return plain;
}

// Over the passes the CPU lays the top layers itself; without passes, the pictures laid out in frame pixels at the top
// of the layers too, with the top layers over them: the GPU then draws only what lies between. Over a picture with
// nothing else on it (a scaled clip under its captions) the CPU lays the top layers, which leaves the GPU nothing.
void take_cpu_top(const plan::FramePlan& p, Split& s) {
    auto laid = s.above.layers.end();
    while (laid != s.above.layers.begin() && laid_as_drawn(*(laid - 1), p.width, p.height)) --laid;
    const bool alone = s.above.layers.empty() && s.scaled;
    if (!s.passes.empty() ||
        ((laid != s.above.layers.end() || alone) && std::all_of(p.top.begin(), p.top.end(), placed_on_top))) {
        s.top.assign(s.passes.empty() ? laid : s.above.layers.end(), s.above.layers.end());
        s.above.layers.erase(s.passes.empty() ? laid : s.above.layers.end(), s.above.layers.end());
        s.top.insert(s.top.end(), p.top.begin(), p.top.end());
    } else {
        s.above.top = p.top;
    }
}

}  // namespace

std::optional<Split> split_plan(const plan::FramePlan& p, Scaling scaling) {
    // The bottom layer for a split whose bottom picture the CPU scales: the first clip or still, over what only its
    // corners may show (a device frame).
    auto above =
        std::find_if(p.layers.begin(), p.layers.end(), [&](const auto& l) { return sampled_source(l, scaling); });
    const bool scaled =
        !p.transition && above != p.layers.end() && p.all_looks.empty() && p.main_looks.empty() &&
        (scaled_fill(*above, p.width, p.height, scaling) || scaled_as_placed(*above, p.width, p.height, scaling) ||
         (!std::holds_alternative<plan::GroundBlack>(p.ground) &&
          framed_on_ground(*above, p.width, p.height, scaling)));
    const bool hidden = scaled && (scaled_cover(*above, p.width, p.height, scaling) ||
                                   scaled_fit(*above, p.width, p.height, scaling) == Fit::Fills);
    if (!scaled) above = p.layers.begin();
    if ((!scaled && !std::holds_alternative<plan::GroundBlack>(p.ground)) || !p.main_looks.empty() ||
        !std::all_of(p.all_looks.begin(), p.all_looks.end(), [](const auto& pass) { return cpu_saturation(pass); }))
        return std::nullopt;
    Split s;
    for (plan::FramePlan* part : {&s.below, &s.above}) {
        part->width = p.width;
        part->height = p.height;
        part->frame = p.frame;
    }
    s.above.ground = plan::GroundClear{};
    if (scaled && !hidden) split_under(p, above, s);
    if (p.transition) {
        s.below.transition = std::make_unique<plan::TransitionPlan>(*p.transition);
    } else if (scaled) {
        // Below: the picture, once scaled into the frame, as a plain full-frame picture over black.
        s.scaled = laid_in_frame(*above, p.width, p.height).value_or(*above);
        s.boxed = boxed(*above, p.width, p.height);
        ++above;
        s.below.layers.push_back(full_frame_layer(*s.scaled, p.width, p.height));
    } else if (!p.layers.empty()) {
        s.below.layers.push_back(*above++);
    }
    if (!base_sources(s.below, p.width, p.height, scaling)) return std::nullopt;
    s.above.layers.assign(above, p.layers.end());
    s.passes = p.all_looks;
    take_cpu_top(p, s);
    // With nothing over the picture, a frame is split only for its passes.
    if (s.above.layers.empty() && s.above.top.empty() && s.top.empty() && !scaled && s.passes.empty())
        return std::nullopt;
    if (!std::all_of(s.above.layers.begin(), s.above.layers.end(), composites_normally) ||
        !std::all_of(s.above.top.begin(), s.above.top.end(), composites_normally) ||
        !std::all_of(s.top.begin(), s.top.end(), placed_on_top))
        return std::nullopt;
    return s;
}

}  // namespace kavro_render::frames
