#include "kavro_render/plan/cut.h"

#include "kavro_core/motion.h"
#include "kavro_core/motion_blur.h"
#include "kavro_render/keys/values.h"
#include "kavro_render/plan/layer.h"
#include "kavro_render/plan/pose.h"
#include "kavro_render/rects.h"
#include "kavro_render/screen.h"

#include <algorithm>
#include <cmath>

namespace kavro_render::plan {

namespace model = kavro_core::model;

namespace {

// The name to report for a visual the host has no file for.
std::string missing_name(const model::Visual& visual) {
    if (auto name = model::creator_name(visual); name && !name->empty()) return std::string(*name);
    return visual.id;
}

bool usable(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

// The picture's pixel size: the host's, else the visual's "width" and "height", else the fallback. A size that
// is not positive would place the picture nowhere, so it counts as unknown.
Pair natural_size(Media& media, const std::filesystem::path& file, const model::Visual& visual, Pair fallback) {
    if (auto size = media.size(file, visual); size && usable(size->first) && usable(size->second)) return *size;
    const auto [w, h] = model::stored_size(visual);
    if (w && h && usable(*w) && usable(*h)) return {*w, *h};
    return fallback;
}

namespace {

// A picture of iw x ih fitted inside the frame and scaled by `zoom` (never below 1), centred.
rects::Rect fitted(double iw, double ih, double W, double H, double zoom) {
    const double s = std::min(W / iw, H / ih) * std::max(zoom, 1.0);
    return {(W - iw * s) / 2, (H - ih * s) / 2, iw * s, ih * s};
}

rects::Rect covering(double iw, double ih, double W, double H) {
    const double s = std::max(W / iw, H / ih);
    return {(W - iw * s) / 2, (H - ih * s) / 2, iw * s, ih * s};
}

// The ground a cut's own canvas lays under it; the project's canvas leaves the ground as the caller made it,
// except for a blurred ground, which is always made from the cut's own picture.
void canvas_ground(CutDraw& out, const kavro_core::looks::Canvas& canvas, bool own, Media& media, const Source& source,
                   Pair size, double W, double H) {
    if (const auto* blur = std::get_if<kavro_core::looks::CanvasBlur>(&canvas)) {
        out.ground = GroundBlur{blur->level, source, size};
        return;
    }
    if (!own) return;
    if (std::holds_alternative<kavro_core::looks::CanvasBlack>(canvas)) {
        out.ground = GroundBlack{};
    } else if (const auto* c = std::get_if<kavro_core::looks::CanvasColour>(&canvas)) {
        out.ground = GroundColor{c->r, c->g, c->b};
    } else if (const auto* image = std::get_if<kavro_core::looks::CanvasImage>(&canvas)) {
        auto visual = model::read_visual(json::Object(image->image));
        if (!visual) return;
        const auto file = media.file(*visual);
        if (!file) return;
        out.ground = GroundImage{Source{PictureSource{Path{*file}}}, media.size(*file, *visual).value_or(Pair{W, H})};
    }
}

// Where the cut's picture lies at time t: fitted in a canvas (a photo zooming as its motion says), a video covering
// the frame about its focus, or a photo moving as its motion says.
rects::Rect cut_picture_rect(const model::Item& item, const model::Visual& visual, bool fitted_in_canvas, double iw,
                             double ih, double W, double H, double t) {
    const double D = std::max(item.end - item.start, 1e-6);
    const double p = (t - item.start) / D;
    const bool video = visual.kind == "video";
    rects::Rect picture;
    if (fitted_in_canvas) {
        picture =
            fitted(iw, ih, W, H, video ? 1 : rects::zoom_at(kavro_core::motion::motion_of(item.shot().motion), p));
    } else if (video) {
        const auto& focus = kavro_core::focus::focus_of(visual.extra);
        picture = focus ? rects::focus_rect(*focus, iw, ih, W, H) : covering(iw, ih, W, H);
    } else {
        picture = rects::photo_rect(kavro_core::motion::motion_of(item.shot().motion), iw, ih, W, H, p);
    }
    return picture;
}

}  // namespace

CutDraw cut_draw(const PlanDoc& doc, Media& media, const std::optional<kavro_core::looks::Canvas>& project_canvas,
                 const Ground& ground, std::size_t index, const CutClock& clock, double W, double H, double t) {
    CutDraw out;
    out.ground = ground;
    const model::Item& item = doc.items[index];
    const auto base = model::shown(item);
    // A keyed cut is planned from its values at this moment, read for the frame; any other from its props as read
    // once.
    const Props& stored = props_of(item.extra);
    std::optional<json::Object> keyed;
    std::optional<Props> keyed_props;
    if (stored.look.keyed) {
        keyed = keys::at_time(item.extra, t - item.start, keys::KeepKeys::No);
        keyed_props = read_props(*keyed);
    }
    const Props& props = keyed_props ? *keyed_props : stored;
    const kavro_core::looks::Look& look = props.look;
    const ShownWith shown(base, keyed ? json::Kept(*keyed) : item.extra);
    if (model::is_gap(item) || shown.is_off() || !item.shot().visual) return out;
    const model::Visual& visual = *item.shot().visual;

    const auto file = media.file(visual);
    if (!file) {
        out.missing = missing_name(visual);
        return out;
    }
    const auto [iw, ih] = natural_size(media, *file, visual, {W, H});
    Source source = source_of(shown, props, visual.kind, *file, t);

    const std::optional<kavro_core::looks::Canvas>& own_canvas = look.canvas;
    const std::optional<kavro_core::looks::Canvas>& canvas = own_canvas ? own_canvas : project_canvas;
    out.canvas = canvas.has_value();
    if (canvas) canvas_ground(out, *canvas, own_canvas.has_value(), media, source, {iw, ih}, W, H);

    const rects::Rect picture = cut_picture_rect(item, visual, canvas.has_value(), iw, ih, W, H, t);

    Layer l = layer(WhoCut{index}, look, std::move(source), picture, canvas ? Underlay::No : Underlay::Yes, {iw, ih}, W,
                    H, W, H);
    l.look = look_of(props, media);
    deflickered(props, l);
    stabilized(props, l);
    if (props.screen && screen::is_recording(visual)) {
        const auto track = screen::track_for(*file);
        out.framed =
            screen::look_layer(*props.screen, track.get(), screen::Framing::Cut, l, out.ground, media, iw, ih, W, H);
    }
    animate_cut(l, item.extra, look.transform, clock.first, clock.end, clock.frame, clock.rate, W, H);
    out.layer = std::move(l);
    out.blank = false;
    return out;
}

CutDraw cut_drawn(const PlanDoc& doc, Media& media, const std::optional<kavro_core::looks::Canvas>& project_canvas,
                  const Ground& ground, std::size_t index, const CutClock& clock, double W, double H) {
    const double t = clock.frame / clock.rate;
    CutDraw out = cut_draw(doc, media, project_canvas, ground, index, clock, W, H, t);
    const model::Item& item = doc.items[index];
    const auto& blur = kavro_core::looks::look(item.extra).motion_blur;
    if (!out.layer || !blur) return out;
    const double span = 2 / clock.rate * blur->amount / 100;
    const double first = blur->direction == kavro_core::motion_blur::Direction::Both      ? -span / 2
                         : blur->direction == kavro_core::motion_blur::Direction::Forward ? 0.0
                                                                                          : -span;
    auto samples = std::make_unique<Samples>();
    for (std::uint32_t i = 0; i < blur->samples; ++i) {
        const double d = first + span * i / (blur->samples - 1);
        CutClock at = clock;
        at.frame = clock.frame + d * clock.rate;
        CutDraw sample = cut_draw(doc, media, project_canvas, ground, index, at, W, H, t + d);
        if (!sample.layer) continue;
        // Every sample shows the picture the main layer decodes, moved as the cut moves at its own moment.
        sample.layer->source = out.layer->source;
        samples->layers.push_back(std::move(*sample.layer));
    }
    out.layer->samples = std::move(samples);
    return out;
}

}  // namespace kavro_render::plan
