// Drawing a caption track's page at a time: its template entrance and exit, words bent on an arc, and the page
// drawn still or moving.
#include "kavro_text/captions/draw.h"

#include "kavro_text/canvas/color.h"
#include "kavro_text/canvas/filter.h"
#include "kavro_text/canvas/text.h"
#include "kavro_text/captions/motion.h"
#include "kavro_text/engine/compose.h"
#include "kavro_text/engine/paint.h"
#include "kavro_text/layout.h"
#include "kavro_text/model/look.h"

#include "captions/draw_page.h"
#include "detail/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

namespace kavro_text::captions::draw {

using page_draw::CaptionTemplate;
using page_draw::clamp01;
using page_draw::draw_moving;
using page_draw::LaidPage;
using page_draw::PageDraw;
using page_draw::PI;
using page_draw::set_alpha;

PageAnimState page_anim(double t, const CaptionTemplate& look, const LaidPage& page, TemplatePhases phases) {
    PageAnimState s;
    if (const auto& in = look.animation.in; phases.in && in && in->duration_ms > 0) {
        const double p = clamp01((t - page.start) * 1000 / in->duration_ms);
        if (p < 1) {
            const double e = in->easing == "spring"   ? 1 - std::exp(-7 * p) * std::cos(9 * p)
                             : in->easing == "easeIn" ? p * p
                                                      : 1 - std::pow(1 - p, 3);
            if (in->type == "fade") {
                s.opacity = e;
            } else {
                s.opacity = std::min(3 * p, 1.0);
                const double from = in->from_scale.value_or(1);
                s.scale = from + e * (1 - from);
                if (in->type == "slide") s.offset = (1 - e) * in->distance_em.value_or(0) * page.size;
            }
        }
    }
    if (const auto& out = look.animation.out; phases.out && out && out->duration_ms > 0 && page.gap_after)
        s.opacity *= clamp01((page.end - t) * 1000 / out->duration_ms);
    if (look.text.opacity) s.opacity *= *look.text.opacity;
    return s;
}

Bend bend_on_arc(double curve, double line_x, double line_width, double word_centre_x) {
    const double angle = curve * std::numbers::pi / 2;
    if (!(line_width > 0) || !(std::abs(angle) >= 0.001) || !std::isfinite(angle)) return {};
    const double radius = line_width / angle;
    const double turn = (word_centre_x - (line_x + line_width / 2)) / radius;
    return {true, line_x + line_width / 2 + radius * std::sin(turn), radius * (1 - std::cos(turn)), turn};
}

void rounded_rect(canvas::Canvas& c, double x, double y, double w, double h, double radius) {
    if (!(w > 0) || !(h > 0)) return;
    const double r = std::isfinite(radius) ? std::clamp(radius, 0.0, std::min(w, h) / 2) : 0.0;
    c.begin_path();
    c.round_rect4(x, y, w, h, {r, r, r, r});
    c.fill();
}

void draw_captions(canvas::Canvas& c, const layout::CaptionLayout& layout, double t, double out_width,
                   double out_height) {
    const auto index = layout.page_at(t);
    if (!index || !layout.look || !(layout.width > 0) || !(layout.height > 0)) return;
    const LaidPage& page = layout.pages[*index];
    const CaptionTemplate& look = layout.look_of(page);
    if (const auto* m = layout.motion_of(page); m && !(layout.text_look && look.text_look)) {
        draw_moving(c, layout, page, *m, t, out_width, out_height);
        return;
    }
    const PageAnimState anim = page_anim(t, look, page);
    const bool in_look = layout.text_look && look.text_look;
    if (in_look && anim.opacity <= 0.001) return;
    c.save();
    const double s = std::min(out_width / layout.width, out_height / layout.height);
    if (s != 1 && std::isfinite(s) && s > 0) c.scale(s, s);
    set_alpha(c, in_look ? c.state.alpha * anim.opacity : anim.opacity);
    if (anim.scale != 1 || anim.offset != 0) {
        const double cx = layout.width / 2, cy = (page.top + page.bottom) / 2;
        c.translate(cx, cy + anim.offset);
        c.scale(anim.scale, anim.scale);
        c.translate(-cx, -cy);
    }
    if (const double rot = look.text.rotation.value_or(0); rot != 0 && std::isfinite(rot)) {
        double left = INFINITY, right = -INFINITY;
        for (const auto& l : page.lines) {
            left = std::min(left, l.x);
            right = std::max(right, l.x + l.width);
        }
        const double cx = (left + right) / 2, cy = (page.top + page.bottom) / 2;
        c.translate(cx, cy);
        c.rotate(rot * PI / 180);
        c.translate(-cx, -cy);
    }
    PageDraw d{c, look, page, t, anim.opacity, (std::isfinite(s) && s > 0 ? s : 1) * anim.scale, {}, {}, {}};
    if (in_look && look.text.fill != layout.look->text.fill) {
        // A text look paints its own fill: a caption coloured apart from the track is painted in its colour.
        d.own = look.text.fill;
    }
    if (in_look) {
        d.run_in_look(*layout.text_look, layout.width, layout.height);
    } else {
        d.run();
    }
    c.restore();
}

}  // namespace kavro_text::captions::draw
