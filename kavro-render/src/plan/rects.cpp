/*
 * Finds where to lay a whole picture, in frame pixels, so that the part wanted fills the frame:
 * from a motion's zoom and pan, or from a focus box. Picture and frame sizes must be positive, as
 * they are divided by.
 */
#include "kavro_render/rects.h"
#include "kavro_core/transitions.h"

#include <algorithm>
#include <cmath>

namespace kavro_render::rects {

namespace {

// clamp(v, lo, hi) = min(hi, max(lo, v)): when the picture is smaller than the frame, hi wins.
double clamp_hi(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }

// Halves away from zero.
double round_half_away(double v) { return std::round(v); }

}  // namespace

double zoom_at(const kavro_core::motion::Motion& motion, double p) {
    // A NaN progress fails the comparison and becomes 0.
    p = p > 0 ? std::min(p, 1.0) : 0.0;
    if (motion.ease) p = kavro_core::transitions::ease_in_out(p);
    return motion.zoom_from + (motion.zoom_to - motion.zoom_from) * p;
}

Rect photo_rect(const kavro_core::motion::Motion& motion, double iw, double ih, double W, double H, double p) {
    // The larger ratio covers the frame: 4000 by 3000 in 1920 by 1080 takes 0.48, giving 1920 by
    // 1440. Zooms below 1 count as 1, so no edge shows.
    const double s = std::max(W / iw, H / ih) * std::max(zoom_at(motion, p), 1.0);
    const double w = iw * s, h = ih * s;
    const double pan_x = motion.pan_x, pan_y = motion.pan_y;
    if (motion.centred) {
        const double x = clamp_hi(w * (1 - pan_x) / 2 - W / 2, 0, w - W);
        const double y = clamp_hi(h * (1 - pan_y) / 2 - H / 2, 0, h - H);
        // Adding 0.0 turns -0.0 into 0.0.
        return {-x + 0.0, -y + 0.0, w, h};
    }
    // Pan 1 shows the left or top edge, -1 the right or bottom.
    const double ex = std::max(w - W, 0.0), ey = std::max(h - H, 0.0);
    return {ex * (std::clamp(pan_x, -1.0, 1.0) - 1) / 2, ey * (std::clamp(pan_y, -1.0, 1.0) - 1) / 2, w, h};
}

Rect focus_rect(const kavro_core::focus::FocusBox& focus, double iw, double ih, double W, double H) {
    const double a = W / H;
    const double cx = iw * (focus.x + focus.w / 2), cy = ih * (focus.y + focus.h / 2);
    Rect crop;
    if (iw / ih > a) {
        const double cw = round_half_away(ih * a);
        crop = {round_half_away(clamp_hi(cx - cw / 2, 0, iw - cw)), 0, cw, ih};
    } else {
        const double ch = round_half_away(iw / a);
        crop = {0, round_half_away(clamp_hi(cy - ch / 2, 0, ih - ch)), iw, ch};
    }
    const double sx = W / crop.w, sy = H / crop.h;
    return Rect{-crop.x * sx + 0.0, -crop.y * sy + 0.0, iw * sx, ih * sy};
}

}  // namespace kavro_render::rects
