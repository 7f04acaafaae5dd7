/*
 * Builds the layer that stands for one picture or clip in a frame: where it lies, which part is
 * kept and how it is coloured. read_props turns a JSON object into Props without any notion of
 * time, and props_of gives the Props for stored keys. layer() then sets the geometry, and
 * source_of picks the still or the moment of the clip. look_of, deflickered and stabilized finish
 * the layer; deflickered has to follow the assignment of look_of's result, which would otherwise
 * overwrite its exposure change.
 */
#include "kavro_render/plan/layer.h"

#include "kavro_core/looks.h"
#include "kavro_core/looks/mask.h"
#include "kavro_core/picture.h"
#include "kavro_core/speed.h"
#include "kavro_core/style.h"
#include "kavro_render/colour/adjust.h"
#include "kavro_render/colour/chroma.h"
#include "kavro_render/colour/deflicker.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/colour/grade.h"
#include "kavro_render/colour/luma.h"

#include <algorithm>
#include <cmath>

namespace kavro_render::plan {

namespace {

// Gives nothing when there is no denoising, blending or cutout to do. Enhance sets a lower limit
// for the denoise strength and does not add to it: with denoise at 0, an enhance of 50 gives
// 0.175, and anything from 100 up gives 0.35.
std::optional<Mix> mix_of(const kavro_core::picture::Picture& picture) {
    Mix mix;
    mix.blend = picture.frame_blend;
    double d = picture.denoise / 100;
    if (picture.enhance) d = std::max(d, 0.35 * std::min(*picture.enhance / 100, 1.0));
    mix.denoise = d;
    mix.cutout = static_cast<std::uint8_t>(picture.cutout);
    if (d <= 0 && !mix.blend && mix.cutout == 0) return std::nullopt;
    return mix;
}

bool has_grade_content(const colour::grade::GradeParams& g) { return g.hsl || g.curves || g.wheels; }

// The part of the box the picture shows in: all of it for a picture that covers the box, the picture's own rectangle
// for one fitted inside it.
rects::Rect picture_in_box(const rects::Rect& picture, double box_w, double box_h) {
    const double x0 = std::max(picture.x, 0.0), y0 = std::max(picture.y, 0.0);
    const double x1 = std::min(picture.x + picture.w, box_w), y1 = std::min(picture.y + picture.h, box_h);
    return {x0, y0, std::max(x1 - x0, 0.0), std::max(y1 - y0, 0.0)};
}

}  // namespace

Layer layer(Who who, const kavro_core::looks::Look& look, Source source, rects::Rect picture, Underlay underlay,
            Pair size, double box_w, double box_h, double W, double H) {
    Layer l;
    l.who = std::move(who);
    l.source = std::move(source);
    l.size = size;
    l.box_w = box_w;
    l.box_h = box_h;
    l.picture = picture;
    if (const auto& t = look.transform) {
        l.centre = {W / 2 + W * t->x, H / 2 + H * t->y};
        l.scale = {t->scale, t->scale_y.value_or(t->scale)};
        l.rotation = t->rotation;
    } else {
        l.centre = {W / 2, H / 2};
    }
    if (const auto& c = look.crop) {
        // A crop cuts its shares off the picture the box shows, so a photo fitted inside the frame loses a share of
        // itself rather than of the frame around it.
        // A flipped picture shows mirrored about the box's centre, and the crop cuts it as it shows.
        rects::Rect shown = picture;
        if (look.flip.h) shown.x = box_w - picture.x - picture.w;
        if (look.flip.v) shown.y = box_h - picture.y - picture.h;
        const rects::Rect s = picture_in_box(shown, box_w, box_h);
        // The shares are taken from the visible rectangle: a picture from 200 to 800 in a box 1000
        // wide, cropped 0.25 on the left, is kept from 350 to 800.
        l.kept = {s.x + s.w * c->l, s.y + s.h * c->t, s.w * (1 - c->l - c->r), s.h * (1 - c->t - c->b)};
    } else {
        l.kept = {0, 0, box_w, box_h};
    }
    l.flip = {look.flip.h, look.flip.v};
    l.mask = look.mask;
    l.opacity = look.opacity;
    l.style = look.style;
    l.underlay = underlay == Underlay::Yes;
    return l;
}

rects::Rect shown_part(const Layer& l) {
    // With an underlay the whole box counts as filled, so the picture's own rectangle is used only
    // without one. The result is in box units, before the layer's scale and rotation.
    rects::Rect p = l.underlay ? rects::Rect{0, 0, l.box_w, l.box_h} : l.picture;
    // The picture is drawn mirrored about the box's centre; the kept part is cut from the box as it shows.
    if (l.flip.first) p.x = l.box_w - p.x - p.w;
    if (l.flip.second) p.y = l.box_h - p.y - p.h;
    const double x0 = std::max(p.x, l.kept.x), y0 = std::max(p.y, l.kept.y);
    const double x1 = std::min(p.x + p.w, l.kept.x + l.kept.w), y1 = std::min(p.y + p.h, l.kept.y + l.kept.h);
    return {x0, y0, std::max(x1 - x0, 0.0), std::max(y1 - y0, 0.0)};
}

Pair shown_size(const Layer& l) {
    const rects::Rect r = shown_part(l);
    return {r.w, r.h};
}

Props read_props(const json::Object& keys) {
    Props p;
    p.look = kavro_core::looks::read_look(keys);
    const kavro_core::picture::Picture picture = kavro_core::picture::picture_of(keys);
    p.mix = mix_of(picture);
    colour::adjust::Values values = colour::adjust::adjust_values(kavro_core::adjust::adjust_of(keys));
    // This has to come before params() so that the flat test below sees what enhance adds.
    if (picture.enhance) values = colour::adjust::with_enhance(values, *picture.enhance);
    LayerLook& look = p.colour;
    look.params = colour::adjust::params(values);
    p.flat = std::all_of(look.params.begin(), look.params.end(), [](float v) { return v == 0; });
    // A grade without hsl, curves or wheels is kept only while the adjustments do something, and
    // does not by itself make the colour show.
    if (auto g = colour::grade::grade_params(keys); g && (has_grade_content(*g) || !p.flat)) look.grade = std::move(g);
    if (auto c = colour::chroma::chroma_of(keys)) look.key = colour::chroma::key_params(*c);
    if (auto l = colour::luma::luma_of(keys)) look.luma = colour::luma::luma_params(*l);
    const bool grade_shows = look.grade && has_grade_content(*look.grade);
    p.colour_shows = !p.flat || grade_shows || look.key || look.luma || look.qm;
    p.deflicker = colour::deflicker::deflicker_of(keys);
    // Strength 0 is dropped here, so stabilized need only test for presence.
    if (auto s = colour::stabilize::stabilize_of(keys); s && s->strength > 0) p.stabilize = std::move(s);
    p.filter = colour::filter::filter_of(keys);
    p.screen = kavro_core::recording::screen::look_of(keys);
    return p;
}

const Props& props_of(const json::Kept& keys) { return keys.view<Props>(read_props); }

Source source_of(const kavro_core::model::Shown& item, const Props& props, std::string_view kind,
                 const std::filesystem::path& file, double t) {
    if (kind != "video") return Source{PictureSource{Path{file}}};
    // The time within the item passes through its speed before the offset into the file is added.
    const double at = item.video_offset() + kavro_core::speed::clip_offset_at(item, t - item.start());
    return Source{ClipSource{Path{file}, at, props.mix, false}};
}

std::optional<LayerLook> look_of(const Props& props, Media& media) {
    auto lut = colour::filter::active_filter(props.filter, [&media](std::string_view id) { return media.lut(id); });
    auto qm = qm_filter_of(props.filter);
    if (!props.colour_shows && !lut && !qm) return std::nullopt;
    LayerLook look = props.colour;
    look.lut = std::move(lut);
    look.qm = std::move(qm);
    return look;
}

void deflickered(const Props& props, Layer& layer) {
    const auto* clip = std::get_if<ClipSource>(&layer.source.v);
    if (clip == nullptr) return;
    const auto& data = props.deflicker;
    if (!data) return;
    // The correction is looked up at the clip's own time, not the frame's, so it stays with the
    // picture when the speed changes.
    const double stops = colour::deflicker::stops_at(*data, clip->at);
    // Corrections this small cannot show in an 8-bit picture; leaving the look alone keeps the plan unchanged.
    if (std::abs(stops) < 1e-4) return;
    if (!layer.look) layer.look = LayerLook{};
    float& exposure = layer.look->params[*colour::adjust::index("exposure")];
    exposure = static_cast<float>(exposure + stops);
}

void stabilized(const Props& props, Layer& layer) {
    const auto* clip = std::get_if<ClipSource>(&layer.source.v);
    if (clip == nullptr || !props.stabilize) return;
    const auto c = colour::stabilize::correction_at(*props.stabilize, clip->at);
    const double z = colour::stabilize::made(*props.stabilize)->zoom;
    const double s = z * c.scale;
    const double hx = layer.box_w / 2;
    const double hy = layer.box_h / 2;
    const double px = -hx / z - layer.box_w * c.dx;
    const double py = -hy / z - layer.box_h * c.dy;
    const double cos_a = std::cos(c.angle);
    const double sin_a = std::sin(c.angle);
    // The matrix takes a point of the box back to the picture: relative to the centre it is
    // divided by the zoom, moved back by the shift (dx and dy are shares of the box), turned back
    // by the angle and divided by the correction's scale. With no correction, a zoom of 1.25 and a
    // box 1000 wide, x of 0 reads from 100 and x of 1000 from 900, which leaves a margin to move
    // in.
    layer.inner = Affine{cos_a / s,
                         -sin_a / s,
                         sin_a / s,
                         cos_a / s,
                         hx + (px * cos_a + py * sin_a) / c.scale,
                         hy + (-px * sin_a + py * cos_a) / c.scale};
}

}  // namespace kavro_render::plan
