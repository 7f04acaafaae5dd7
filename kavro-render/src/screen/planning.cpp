// Where a screen recording's look joins the planning of a frame: its own layer's framing and zoom, the device
// frame under it and the pointer and keys over it.
#include "kavro_core/speed.h"
#include "kavro_core/style.h"
#include "kavro_render/plan/layer.h"
#include "kavro_render/plan/overlay.h"
#include "kavro_render/screen.h"

#include <algorithm>

namespace kavro_render::screen {

bool is_recording(const kavro_core::model::Visual& visual) {
    const auto recording = kavro_core::json::str_of(visual.extra, "recording");
    return recording && !recording->empty();
}

bool look_layer(const ScreenLook& look, const track::PointerTrack* track, Framing framing, plan::Layer& l,
                plan::Ground& ground, plan::Media& media, double iw, double ih, double W, double H) {
    const auto& frame = look.frame;
    const bool framed = framing == Framing::Cut && frame.on;
    if (framed) {
        l.picture = framed_picture(frame.device, iw, ih, W, H, frame.padding);
        l.underlay = false;
        l.inner.reset();
        // A device draws its own rounded body and shadow; the picture inside it only softens its corners.
        const double r = frame.device ? (*frame.device == "laptop" ? 6 : 14) : frame.corners;
        const double s = frame.device ? 0 : frame.shadow;
        kavro_core::style::LayerStyle style;
        style.corners = std::clamp(0.3 * r, 0.0, 100.0);
        if (s > 0) style.shadow = kavro_core::style::Shadow{{0, 0, 0}, 0.75 * s, 90, 0.25 * s, 0.9 * s};
        l.style = style;
        if (auto g = backdrop_ground(frame.background, media, l.source, iw, ih, W, H)) ground = std::move(*g);
    }
    if (const auto* clip = std::get_if<plan::ClipSource>(&l.source.v)) {
        const auto z = zoom::state_at(look.zooms, track, clip->at);
        l.picture = zoomed_picture(l.picture, z, framed, l.box_w, l.box_h);
        if (!(framed && frame.device)) apply_tilt(l, z);
    }
    if (framed) l.kept = l.picture;
    return framed;
}

std::vector<plan::Layer> recording_extras(const kavro_core::model::Shown& clip, const kavro_core::model::Visual& visual,
                                          const plan::Layer& base, plan::Media& media, double W, double H,
                                          std::string_view id) {
    if (!clip.extra().get().contains("screen") || !is_recording(visual)) return {};
    const auto& props = plan::props_of(clip.extra());
    if (!props.screen) return {};
    const auto file = media.file(visual);
    if (!file) return {};
    const auto track = track_for(*file);
    if (!track) return {};
    const double from = clip.video_offset();
    const std::pair span{from, from + kavro_core::speed::clip_offset_at(clip, clip.end() - clip.start())};
    return extras(*props.screen, *track, base, id, span, W, H);
}

double corner_radius(const plan::Layer& l) {
    return l.style ? std::min(l.kept.w, l.kept.h) * l.style->corners / 100 * 0.5 : 0;
}

namespace {

// The part of the frame a layer's kept picture covers, before its corners are rounded.
rects::Rect kept_in(const plan::Layer& l) {
    const double x0 = std::max(l.picture.x, l.kept.x), y0 = std::max(l.picture.y, l.kept.y);
    const double x1 = std::min(l.picture.x + l.picture.w, l.kept.x + l.kept.w);
    const double y1 = std::min(l.picture.y + l.picture.h, l.kept.y + l.kept.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

bool placed_plainly(const plan::Layer& l, double W, double H) {
    if (l.box_w != W || l.box_h != H || l.centre != plan::Pair{W / 2, H / 2} || l.scale != plan::Pair{1, 1})
        return false;
    if (l.rotation != 0 || l.opacity < 1 || l.blend != kavro_core::looks::Blend::Normal || l.mask || l.inner ||
        l.look || l.pose || l.samples)
        return false;
    return !(l.style && (l.style->pin || l.style->mask_stroke));
}

// Opaque: a recording's pictures are. An edge meeting the frame's edge exactly (a zoom held at the recording's
// edge) still covers.
bool fills_frame(const plan::Layer& l, double W, double H) {
    if (!placed_plainly(l, W, H)) return false;
    const auto in = kept_in(l);
    // An edge on the frame's edge still covers its outermost pixels whole; its corners are rounded off.
    constexpr double FLUSH = 1e-6;
    return in.x <= FLUSH && in.y <= FLUSH && in.x + in.w >= W - FLUSH && in.y + in.h >= H - FLUSH;
}

bool covers_frame(const plan::Layer& l, double W, double H) {
    if (!fills_frame(l, W, H)) return false;
    const double radius = corner_radius(l);
    const auto in = kept_in(l);
    const double reach = radius + 2;
    const bool left = in.x <= -reach, top = in.y <= -reach, right = in.x + in.w >= W + reach,
               bottom = in.y + in.h >= H + reach;
    return radius <= 0 || ((left || top) && (right || top) && (left || bottom) && (right || bottom));
}

namespace {

// How far around a moving zoom's time the zooms that may reach it are looked for: longer than the longest ramp.
constexpr double ZOOMS_NEAR = 3;
// The time to each side at which a zoom's state is compared with its own, to tell whether it moves.
constexpr double MOVE_STEP = 0.02;
// The longest side of a device drawn once for a moving zoom; a larger one is drawn at each frame's size instead.
constexpr double LARGEST_DRAWN = 8192;

}  // namespace

std::optional<plan::Layer> device_layer(const ScreenLook& look, const plan::Layer& base, std::string_view id, double W,
                                        double H, const track::PointerTrack* track, double at) {
    if (!look.frame.on || !look.frame.device) return std::nullopt;
    // A zoom that fills the frame with the recording hides its device: it is not drawn (on the processor, at every
    // new place of the zoom) only to be covered.
    if (covers_frame(base, W, H)) return std::nullopt;
    const std::string& kind = *look.frame.device;
    const std::string layer_id = std::string(id) + "#device";
    const auto z = zoom::state_at(look.zooms, track, at);
    const bool moving = z.scale > 1 && (zoom::state_at(look.zooms, track, at - MOVE_STEP) != z ||
                                        zoom::state_at(look.zooms, track, at + MOVE_STEP) != z);
    // A recording that fills the frame shows its device only in its rounded corners: there the one drawing of the
    // moving zoom serves each place the zoom is held at too, where a drawing for each place cost 40-50 ms at 1080p.
    const bool scaled = moving || (z.scale > 1 && fills_frame(base, W, H));
    if (!scaled || !(base.picture.w > 0) || !(base.picture.h > 0))
        return live_layer(layer_id, live_what(DeviceDraw{kind, base.picture, look.frame.shadow}), W, H);
    // A moving zoom would draw the device again at every new scale and place: it is drawn once, in a frame of its
    // own, at the largest scale of the zooms about now, and scaled into place.
    double largest = z.scale;
    for (const auto& block : look.zooms)
        if (at >= block.start - ZOOMS_NEAR && at <= block.end + ZOOMS_NEAR) largest = std::max(largest, block.scale);
    const double k = z.scale / largest;  // the drawn device's scale in this frame
    const double sw = base.picture.w / k, sh = base.picture.h / k;
    const auto body = device_body(kind, {0, 0, sw, sh}).first;
    // Room for the body, a laptop's wider base and the shadow around it.
    const double pad_x = 0.1 * body.w + 0.2 * sh + 2, pad_y = 0.2 * sh + 2;
    const double fw = std::ceil(body.w + 2 * pad_x), fh = std::ceil(body.h + 2 * pad_y);
    if (!(fw <= LARGEST_DRAWN && fh <= LARGEST_DRAWN))
        return live_layer(layer_id, live_what(DeviceDraw{kind, base.picture, look.frame.shadow}), W, H);
    const rects::Rect screen{pad_x - body.x, pad_y - body.y, sw, sh};
    plan::Layer l = live_layer(layer_id, live_what(DeviceDraw{kind, screen, look.frame.shadow}), fw, fh);
    l.box_w = W;
    l.box_h = H;
    l.centre = {W / 2, H / 2};
    l.size = {fw, fh};
    l.picture = {base.picture.x - k * screen.x, base.picture.y - k * screen.y, k * fw, k * fh};
    l.kept = {0, 0, W, H};
    return l;
}

}  // namespace kavro_render::screen
