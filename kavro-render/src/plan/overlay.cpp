/*
 * Turns one overlay into a Planned value for a moment on the timeline: a Layer, a PlannedMissing
 * carrying a name, or PlannedNothing. overlay_layer reads the overlay's props, reading them again
 * at the overlay's own time when they are keyed, picks a family from the graphic kind, and passes
 * on to media_layer for files or live_layer for graphics drawn from their data. Both fit the
 * content inside the W by H frame with its proportions kept, while picture_layer covers the frame
 * instead.
 */
#include "kavro_render/plan/overlay.h"

#include "kavro_core/looks.h"
#include "kavro_render/keys/values.h"
#include "kavro_render/live.h"
#include "kavro_render/plan/layer.h"
#include "kavro_render/plan/pose.h"
#include "kavro_render/screen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_render::plan {

namespace model = kavro_core::model;
using kavro_core::overlays::Overlay;

namespace {

enum class Family { Media, Sticker, Animated, Live, None };

// No kind at all means plain media, while a kind not listed here gives None, which overlay_layer
// plans as nothing instead of looking for a file.
Family family_of(const std::optional<std::string_view>& kind) {
    if (!kind) return Family::Media;
    if (*kind == "sticker" || *kind == "text" || *kind == "shape") return Family::Sticker;
    if (*kind == "animated") return Family::Animated;
    if (*kind == "glyphworks" || *kind == "chart" || *kind == "glyphworks-shape") return Family::Live;
    return Family::None;
}

Planned media_layer(const Overlay& o, Family family, const json::Object& kept, const Props& props, Media& media,
                    double frame, double rate, double W, double H) {
    const double t = frame / rate;
    const model::Visual& visual = o.visual;
    const auto file = media.file(visual);
    if (!file) {
        if (auto name = model::creator_name(visual); name && !name->empty()) return PlannedMissing{std::string(*name)};
        return PlannedMissing{visual.id};
    }
    const auto [iw, ih] = natural_size(media, *file, visual, {0, 0});
    // With an unknown size the box is the whole frame; otherwise the smaller ratio wins so that
    // both sides fit. A 1000x500 picture in a 1920x1080 frame gets s = min(1.92, 2.16) = 1.92 and
    // a box of 1920x960.
    double box_w = W, box_h = H;
    if (iw > 0 && ih > 0) {
        const double s = std::min(W / iw, H / ih);
        box_w = iw * s;
        box_h = ih * s;
    }
    Source source;
    // An animated sticker is given its time since the overlay's start, whereas source_of receives
    // the timeline time together with the overlay it belongs to. It sees kept, not the stored
    // extra, so keyed values reach the source too.
    if (family == Family::Animated) {
        source = Source{StickerSource{Path{*file}, t - o.start, model::plays_once(visual), o.start}};
    } else if (family == Family::Sticker) {
        source = Source{PictureSource{Path{*file}}};
    } else {
        const auto base = model::shown(o);
        source = source_of(ShownWith(base, kept), props, visual.kind, *file, t);
    }
    Layer l = layer(WhoOverlay{o.id}, props.look, std::move(source), {0, 0, box_w, box_h}, Underlay::No, {iw, ih},
                    box_w, box_h, W, H);
    l.blend = props.look.blend;
    l.look = look_of(props, media);
    deflickered(props, l);
    stabilized(props, l);
    if (props.screen && screen::is_recording(visual)) {
        const auto track = screen::track_for(*file);
        // An overlay lies over the frame's ground and lays none itself, so the ground filled in
        // here and the returned value are both dropped.
        Ground unused = GroundBlack{};
        (void)screen::look_layer(*props.screen, track.get(), screen::Framing::Overlay, l, unused, media, iw, ih, W, H);
    }
    animate_overlay(l, o.extra, props.look.transform, o.start, o.end, frame, rate, W, H);
    return l;
}

Planned live_layer(const Overlay& o, const json::Value& stored_graphic, const kavro_core::looks::Look& look, double t,
                   double W, double H) {
    const json::Value* stored = &stored_graphic;
    std::optional<json::Value> keyed = keys::keyed_graphic(o.extra, *stored, t - o.start);
    // Refers either to the local keyed value or to the stored one, so keyed has to stay in scope
    // for as long as graphic is read.
    const json::Value& graphic = keyed ? *keyed : *stored;
    if (!graphic.is_object()) return PlannedNothing{};
    const auto kind_text = model::graphic_kind_of(graphic);
    if (!kind_text) return PlannedNothing{};
    const live::LiveKind kind = *kind_text == "glyphworks" ? live::LiveKind::Text
                                : *kind_text == "chart"    ? live::LiveKind::Chart
                                                           : live::LiveKind::Shape;
    const auto reader = live::graphic_reader();
    // Two cases are caught: no reader was ever installed, and the installed one is empty. The
    // local shared_ptr keeps the reader alive during the call below.
    if (!reader || !*reader) return PlannedNothing{};
    std::optional<live::Graphic> read = (*reader)(kind, graphic.get_object());
    if (!read) return PlannedNothing{};

    // A side that is absent, not finite, zero or negative counts as 1, so the divisions below stay
    // defined. With both sides unknown the content is a square: in 1920x1080 s is 1080 and the box
    // 1080x1080.
    auto side = [](std::optional<double> v) { return v && std::isfinite(*v) && *v > 0 ? *v : 1.0; };
    const auto [stored_w, stored_h] = model::stored_size(o.visual);
    const double w = side(stored_w), h = side(stored_h);
    const double s = std::min(W / w, H / h);
    const double box_w = w * s, box_h = h * s;
    // The layer is made with an empty source because the draw needs the rotation, scale, centre,
    // flip and kept rectangle that layer() works out; the source is put in at the end.
    Layer l = layer(WhoOverlay{o.id}, look, Source{}, {0, 0, box_w, box_h}, Underlay::No, {w, h}, box_w, box_h, W, H);
    l.blend = look.blend;
    l.mask.reset();

    auto draw = std::make_shared<live::LiveDraw>();
    const double c = std::cos(l.rotation * std::numbers::pi / 180), sn = std::sin(l.rotation * std::numbers::pi / 180);
    const auto [sx, sy] = l.scale;
    const auto [cx, cy] = l.centre;
    const rects::Rect& k = l.kept;
    // A clip is set only when the kept rectangle is smaller than the box, that is, when something
    // is cropped away.
    if (k.x > 0 || k.y > 0 || k.w < box_w || k.h < box_h) {
        // Maps a point of the box to the frame: measured from the box's centre, scaled, rotated,
        // then moved to the layer's centre. With a 1080x1080 box at scale 1, turned 90 degrees
        // around (960, 540), the corner (0, 0) becomes u = v = -540 and lands at (1500, 0).
        auto to_frame = [&](double x, double y) {
            const double u = sx * (x - box_w / 2), v = sy * (y - box_h / 2);
            return std::pair{cx + c * u - sn * v, cy + sn * u + c * v};
        };
        const double x1 = k.x + k.w, y1 = k.y + k.h;
        // The corners run round the rectangle from top left, so they form a closed outline even
        // when rotated.
        draw->clip = std::array{to_frame(k.x, k.y), to_frame(x1, k.y), to_frame(x1, y1), to_frame(k.x, y1)};
    }
    draw->what = std::move(read->what);
    draw->id = o.id;
    draw->rest = {w, h};
    // A graphic that does not move is given time 0 on every frame, so its draw does not vary with
    // the clock.
    draw->t = read->moving ? t - o.start : 0;
    draw->duration = o.end - o.start;
    const double fh = l.flip.first ? -1 : 1, fv = l.flip.second ? -1 : 1;
    // A 2x3 matrix stored column by column: the images of the x and y axes, then the centre. It
    // uses the same rotation and scale as to_frame, with the flips as signs; unrotated at scale 2
    // with a horizontal flip it starts with -2 and has 2 as its fourth value.
    draw->place = {c * sx * fh, sn * sx * fh, -sn * sy * fv, c * sy * fv, cx, cy};
    draw->box_w = box_w;
    // The cap at 4e9 lies below the largest 32-bit value, since converting a larger double would
    // be undefined. Fractions are cut off, and a bad or non-positive size becomes 0.
    auto whole = [](double v) { return std::isfinite(v) && v > 0 ? static_cast<std::uint32_t>(std::min(v, 4e9)) : 0u; };
    draw->frame = {whole(W), whole(H)};
    l.source = Source{LiveSource{std::move(draw)}};
    return l;
}

/// A text layer of the older kind is a picture of its words made when it was added ({"kind": "text", "text": …,
/// "color": …}). Without that picture its words are still known: they are drawn as a live text in the default type,
/// in the layer's colour, rather than shown as a missing file over nothing.
std::optional<json::Value> words_of_older_text(const model::Visual& visual, Media& media) {
    // A text that still has its picture is turned away here and stays an ordinary sticker.
    if (model::graphic_kind(visual) != std::optional<std::string_view>("text") || media.file(visual)) {
        return std::nullopt;
    }
    const json::Value* graphic = model::graphic(visual);
    const json::Value* words =
        graphic != nullptr && graphic->is_object() ? graphic->get_object().if_contains("text") : nullptr;
    if (words == nullptr || !words->is_string() || words->get_string().empty()) {
        return std::nullopt;
    }
    json::Object look;
    if (const json::Value* colour = graphic->get_object().if_contains("color"); colour && colour->is_string()) {
        look["fill"] = json::Object{{"kind", "solid"}, {"color", *colour}};
    }
    return json::Value(json::Object{
        {"kind", "glyphworks"}, {"text", *words}, {"typography", json::Object{}}, {"look", std::move(look)}});
}

}  // namespace

// The frame may be fractional: motion blur asks for moments between frames.
Planned overlay_layer(const Overlay& overlay, Media& media, double frame, double rate, double W, double H) {
    const double t = frame / rate;
    // A keyed overlay is planned from its values at this moment, read for the frame; any other from its look as
    // read once.
    const Props& stored = props_of(overlay.extra);
    // These two own the values that kept and props refer to below, so they must live until the
    // layer is planned.
    std::optional<json::Object> keyed;
    std::optional<Props> keyed_props;
    if (stored.look.keyed) {
        keyed = keys::at_time(overlay.extra, t - overlay.start, keys::KeepKeys::No);
        keyed_props = read_props(*keyed);
    }
    const json::Object& kept = keyed ? *keyed : overlay.extra.get();
    const Props& props = keyed_props ? *keyed_props : stored;
    const Family family = family_of(model::graphic_kind(overlay.visual));
    switch (family) {
        case Family::None:
            return PlannedNothing{};
        case Family::Live: {
            const json::Value* graphic = model::graphic(overlay.visual);
            if (graphic == nullptr) return PlannedNothing{};
            return live_layer(overlay, *graphic, props.look, t, W, H);
        }
        // Media, Sticker and Animated arrive here; the words are tried first because media_layer
        // would report an older text without its picture as missing.
        default:
            if (const auto words = words_of_older_text(overlay.visual, media)) {
                return live_layer(overlay, *words, props.look, t, W, H);
            }
            return media_layer(overlay, family, kept, props, media, frame, rate, W, H);
    }
}

// Takes the larger ratio so the picture covers the frame and the excess hangs over evenly. For
// 1000x500 in 1920x1080, s is 2.16, the width 2160 and the left edge -120. Both iw and ih are
// divisors and must be positive.
Layer picture_layer(Source source, double iw, double ih, double W, double H) {
    const double s = std::max(W / iw, H / ih);
    return layer(WhoGround{}, kavro_core::looks::Look{}, std::move(source),
                 {(W - iw * s) / 2, (H - ih * s) / 2, iw * s, ih * s}, Underlay::No, {iw, ih}, W, H, W, H);
}

}  // namespace kavro_render::plan
