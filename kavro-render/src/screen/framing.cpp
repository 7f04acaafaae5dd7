// A screen recording's own layer: shrunk into its frame inside a device, zoomed about its focus, tilted, with the
// backdrop under it.
#include "kavro_core/model.h"
#include "kavro_core/style.h"
#include "kavro_render/screen.h"

#include <algorithm>
#include <cmath>

namespace kavro_render::screen {

namespace {

// The `top`, `bottom`, `body_bottom` and `radius` fields are fractions of the picture's height,
// while `side` is a fraction of its width. `bottom` is the room the layout reserves below the
// picture, and `body_bottom` is the part of it that the body itself covers.
struct Insets {
    double top = 0, side = 0, bottom = 0, body_bottom = 0, radius = 0.022;
};

// An unknown or empty kind gets no insets but still the default radius of 0.022, so plain frames
// need no case of their own.
Insets insets_of(std::string_view kind) {
    if (kind == "window") return {0.055, 0, 0, 0, 0.022};
    if (kind == "laptop") return {0.045, 0.035, 0.11, 0.035, 0.04};
    if (kind == "browser") return {0.085, 0, 0, 0, 0.022};
    return {};
}

}  // namespace

rects::Rect framed_picture(const std::optional<std::string>& device, double pw, double ph, double fw, double fh,
                           double padding) {
    const Insets in = insets_of(device ? std::string_view(*device) : std::string_view());
    const double pad = std::min(fw, fh) * padding / 100;
    // The floor of 1 keeps the scale below positive when the padding takes up the whole frame.
    const double aw = std::max(fw - 2 * pad, 1.0), ah = std::max(fh - 2 * pad, 1.0);
    const double aspect = pw / std::max(ph, 1e-9);
    // Sizes are first worked out with the picture's height as 1, so S is its height in pixels. A
    // 1920x1080 recording in a 1920x1080 frame, as a window with padding 10, has a pad of 108 and
    // S = min(1704 / 1.778, 864 / 1.055), about 819, so the picture is about 1456 wide.
    const double uw = aspect * (1 + 2 * in.side), uh = 1 + in.top + in.bottom;
    const double S = std::min(aw / uw, ah / uh);
    const double dx = pad + (aw - uw * S) / 2, dy = pad + (ah - uh * S) / 2;
    return {dx + aspect * in.side * S, dy + in.top * S, aspect * S, S};
}

rects::Rect zoomed_picture(rects::Rect picture, const zoom::ZoomState& zoom, bool framed, double box_w, double box_h) {
    const double z = zoom.scale;
    // Written as a negation so that a NaN scale also leaves the picture alone.
    if (!(z > 1.000000001)) return picture;
    rects::Rect V = picture;
    double ox = 0, oy = 0, ww = box_w / z, wh = box_h / z;
    // A framed picture grows out of its frame to fill the whole box. An unframed one is zoomed
    // inside the part of it that the box shows, so bars around it stay where they are.
    if (!framed) {
        const double x0 = std::max(picture.x, 0.0), y0 = std::max(picture.y, 0.0);
        const double x1 = std::min(picture.x + picture.w, box_w), y1 = std::min(picture.y + picture.h, box_h);
        V = {x0, y0, x1 - x0, y1 - y0};
        ox = V.x;
        oy = V.y;
    }
    // A picture wholly outside the box would give a negative size here; the floor also keeps the
    // bounds of the clamp below in order.
    V.w = std::max(V.w, 1e-6);
    V.h = std::max(V.h, 1e-6);
    if (!framed) {
        ww = V.w / z;
        wh = V.h / z;
    }
    const auto window = [](double size, double v0, double vsize, double p0, double psize, double focus) {
        // While the window is still larger than the picture, the picture is centred in it and the
        // focus has no effect.
        if (size > vsize) return v0 + vsize / 2 - size / 2;
        return std::clamp(p0 + psize * focus - size / 2, v0, v0 + vsize - size);
    };
    const double wx = window(ww, V.x, V.w, picture.x, picture.w, zoom.x);
    const double wy = window(wh, V.y, V.h, picture.y, picture.h, zoom.y);
    // Framed, with a box 1000 wide, a picture at 100 that is 800 wide and a zoom of 2, focus 0.5
    // puts the window at 250 and the picture at 2 * (100 - 250) = -300. Focus 0 clamps the window
    // to 100, so the picture's left edge lands on the box's edge.
    return {ox + z * (picture.x - wx), oy + z * (picture.y - wy), z * picture.w, z * picture.h};
}

void apply_tilt(plan::Layer& layer, const zoom::ZoomState& zoom) {
    auto pin = kavro_core::style::tilt_pin(zoom.tilt, layer.box_w, layer.box_h);
    if (!pin) return;
    // Only the pin is replaced: corners and shadow already set on the layer must survive the tilt.
    if (!layer.style) layer.style = kavro_core::style::LayerStyle{};
    layer.style->pin = std::move(pin);
}

// A laptop screen of 1600x1000 at the origin has its body at (-56, -45), 1712 wide and 1080 high,
// with a radius of 40. The insets must match those of `framed_picture`, or the body would not meet
// the picture.
std::pair<rects::Rect, double> device_body(std::string_view kind, rects::Rect screen) {
    const Insets in = insets_of(kind);
    return {{screen.x - in.side * screen.w, screen.y - in.top * screen.h, (1 + 2 * in.side) * screen.w,
             (1 + in.top) * screen.h + in.body_bottom * screen.h},
            in.radius * screen.h};
}

std::optional<plan::Ground> backdrop_ground(const kavro_core::recording::screen::Backdrop& backdrop, plan::Media& media,
                                            const plan::Source& source, double pw, double ph, double fw, double fh) {
    namespace rs = kavro_core::recording::screen;
    if (const auto* c = std::get_if<rs::RGB>(&backdrop)) return plan::GroundColor{c->r, c->g, c->b};
    if (std::holds_alternative<rs::BackdropBlur>(backdrop)) return plan::GroundBlur{3, source, {pw, ph}};
    if (const auto* image = std::get_if<rs::BackdropImage>(&backdrop)) {
        const auto visual = kavro_core::model::read_visual(kavro_core::json::Object(image->image));
        // Without a readable visual or its file there is no ground to offer, and `look_layer` then
        // keeps the one it had.
        if (!visual) return std::nullopt;
        const auto file = media.file(*visual);
        if (!file) return std::nullopt;
        return plan::GroundImage{plan::Source{plan::PictureSource{plan::Path{*file}}},
                                 media.size(*file, *visual).value_or(plan::Pair{fw, fh})};
    }
    // Gradients and wallpapers share one live drawing and are told apart by id alone.
    std::string id;
    if (const auto* g = std::get_if<rs::BackdropGradient>(&backdrop)) id = g->id;
    if (const auto* w = std::get_if<rs::BackdropWallpaper>(&backdrop)) id = w->id;
    auto draw = std::make_shared<live::LiveDraw>();
    draw->id = "backdrop:" + id;
    draw->what = live_what(BackdropDraw{id});
    draw->rest = {fw, fh};
    draw->box_w = fw;
    // Negative sizes are raised to 0 first, as converting a negative double to an unsigned integer
    // is undefined.
    draw->frame = {static_cast<std::uint32_t>(std::max(fw, 0.0)), static_cast<std::uint32_t>(std::max(fh, 0.0))};
    return plan::GroundImage{plan::Source{plan::LiveSource{std::move(draw)}}, {fw, fh}};
}

}  // namespace kavro_render::screen
