// Painting a laid-out caption track at a time: whether its page is still, when it comes to rest, and its picture
// with the room its animations may carry it.
#include "kavro_text/captions/track.h"

#include "kavro_text/captions/draw.h"

#include <algorithm>
#include <cmath>

namespace kavro_text::captions::track {
namespace {

// The room a style's decorations take beside the words, in em: outline, shadow, glow and boxes.
double side_pad_em(const types::CaptionTemplate& look) {
    const auto& s = look.text;
    double pad = 0;
    if (s.stroke) pad = std::max(pad, s.stroke->width_em);
    if (s.shadow) pad = std::max(pad, std::abs(s.shadow->offset_x_em) + s.shadow->blur_em);
    if (s.glow) pad = std::max(pad, std::abs(s.glow->offset_x_em) + s.glow->blur_em);
    if (s.background) pad = std::max(pad, s.background->pad_x_em + std::abs(s.background->offset_x_em.value_or(0)));
    if (look.active && look.active->box) pad = std::max(pad, look.active->box->pad_x_em);
    return std::isfinite(pad) ? pad : 0;
}

// How far the animations playing at a time may carry a page's things, read from their effects then: offsets in
// em, the largest scale and turn of the page as a whole and of its words and letters.
struct Spread {
    double x = 0, y = 0, scale = 1, turn = 0;  ///< em, em, factor, degrees (at most 90)
    bool off_centre = false;                   ///< scaled or tilted about a point off its centre
    void take(const anims::Fx& f) {
        auto size = [](const std::optional<double>& v) { return v && std::isfinite(*v) ? std::abs(*v) : 0.0; };
        // A blur spreads about three of its radii.
        const double blur = 3 * size(f.blur);
        x = std::max(x, size(f.x) + size(f.letter_spacing) * 8 + blur);
        y = std::max(y, size(f.y) + blur);
        // About an edge a scale grows the whole size one way, and a tilt past a right angle mirrors it over.
        off_centre = off_centre || (f.origin_x && *f.origin_x != 0.5) || (f.origin_y && *f.origin_y != 0.5);
        for (const auto* s : {&f.scale_x, &f.scale_y})
            if (*s && std::isfinite(**s)) scale = std::max(scale, std::abs(**s));
        // A tilt only narrows a thing; a turn or a skew sweeps its corners round.
        turn = std::max(turn, std::min(90.0, size(f.rotate) + size(f.skew_x)));
        // Shadows and glows reach past the letters by their offsets and blur, a few em at most.
        if (f.shadow || f.glow) {
            x = std::max(x, size(f.x) + 2);
            y = std::max(y, size(f.y) + 1);
        }
    }
};

struct Reach {
    Spread page, units;
};

Reach motion_reach(const motion::CaptionMotion& m, const layout::LaidPage& page, double t) {
    const auto letters = static_cast<double>(layout::letter_starts(page).back());
    double words = 0;
    for (const auto& l : page.lines) words += static_cast<double>(l.words.size());
    const auto effects = motion::page_effects(m, page.start, page.end, letters, t);
    Reach r;
    if (effects.page) r.page.take(*effects.page);
    for (const auto& [kind, f] : effects.units) {
        const double n = kind == anims::UnitKind::Letter ? letters : words;
        for (double k = 0; k < n; ++k) {
            anims::UnitInfo u;
            u.index = k, u.count = n, u.word_count = words, u.position = n > 1 ? k / (n - 1) : 0.5;
            u.random = anims::unit_random(k, kind);
            r.units.take(f(u));
        }
    }
    if (m.word.kind != motion::WordRun::Kind::None) {
        // Word animations hop, slam in from 2.2 times their size and tilt a little.
        r.units.y = std::max(r.units.y, 1.0);
        r.units.scale = std::max(r.units.scale, 2.2);
        r.units.turn = std::max(r.units.turn, 10.0);
    }
    if (m.rolling_flag) r.units.y = std::max(r.units.y, 3 * m.palette.emphasis_scale);
    return r;
}

}  // namespace

bool still_at(const layout::CaptionLayout& layout, std::size_t page, double t) {
    if (!layout.look || page >= layout.pages.size()) return false;
    const auto& p = layout.pages[page];
    const auto& look = layout.look_of(p);
    draw::TemplatePhases phases;
    if (const auto* m = layout.motion_of(p)) {
        if (motion::moving_at(*m, p.start, p.end, t)) return false;
        phases = {m->template_in, m->template_out};
    } else if (p.exact && look.highlight.mode != "none") {
        return false;
    }
    return draw::page_anim(t, look, p, phases) == draw::PageAnimState{look.text.opacity.value_or(1), 1, 0};
}

double rest_time(const layout::CaptionLayout& layout, std::size_t page) {
    if (!layout.look || page >= layout.pages.size()) return 0;
    const auto& p = layout.pages[page];
    const auto& look = layout.look_of(p);
    double in = 0;
    bool template_in = true;
    if (const auto* m = layout.motion_of(p)) {
        in = motion::entrance_length(*m, p.start, p.end);
        template_in = m->template_in;
    }
    if (const auto& own = look.animation.in; template_in && own && own->duration_ms > 0)
        in = std::max(in, own->duration_ms / 1000);
    return std::isfinite(in) ? p.start + std::clamp(in, 0.0, std::max(p.end - p.start, 0.0)) : p.start;
}

std::optional<kavro_render::live::LivePicture> paint_at(const layout::CaptionLayout& layout,
                                                        const kavro_text::fonts::book::BookPtr& fonts, double t,
                                                        std::uint32_t width, std::uint32_t height, Band band) {
    const auto index = layout.page_at(t);
    if (!index || !fonts || width == 0 || height == 0) return std::nullopt;
    const auto& page = layout.pages[*index];
    // The band of the page with room for decorations, scaled words and the entrance's slide and scaling; a
    // rotated or curved page may reach anywhere, so those get the whole frame (the picture is cut to its ink).
    const auto& look = *layout.look;
    // A text look's extrusion, glows and shadows are its own: the page may reach anywhere too.
    const bool free =
        look.text.rotation.value_or(0) != 0 || look.text.curve.value_or(0) != 0 || (layout.text_look && look.text_look);
    double grow = std::max(1.0, look.active ? look.active->scale.value_or(1) : 1.0);
    double slide = 0;
    if (const auto& in = look.animation.in) {
        grow = std::max(grow, in->from_scale.value_or(1));
        slide = std::abs(in->distance_em.value_or(0)) * page.size;
    }
    const double H = static_cast<double>(height), W = static_cast<double>(width);
    double left = W, right = 0, widest_word = 0;
    for (const auto& l : page.lines) {
        left = std::min(left, l.x);
        right = std::max(right, l.x + l.width);
        for (const auto& w : l.words) widest_word = std::max(widest_word, w.width);
    }
    // Track animations carry the page, its words and letters as far as their effects at this time say; a turn
    // sweeps the page's (or a word's) half width round.
    double moved_x = 0, moved_y = 0;
    if (layout.motion && motion::moving_at(*layout.motion, page.start, page.end, t)) {
        const Reach r = motion_reach(*layout.motion, page, t);
        constexpr double DEG = 3.14159265358979323846 / 180;
        const double k_page = r.page.off_centre ? 2 : 1, k_unit = r.units.off_centre ? 2 : 1;
        const double half_w = k_page * std::max(0.0, (right - left) / 2);
        const double half_h = k_page * (page.bottom - page.top) / 2;
        const double unit_w = k_unit * widest_word / 2, unit_h = k_unit * page.size * 0.75;
        const double us = std::min(r.units.scale, 100.0), ps = std::min(r.page.scale, 100.0);
        // A word or letter grows about its own centre and turns about it; the page does both about its centre.
        const double unit_x = unit_w * (us - 1) + unit_h * us * std::sin(r.units.turn * DEG) + r.units.x * page.size;
        const double unit_y = unit_h * (us - 1) + unit_w * us * std::sin(r.units.turn * DEG) + r.units.y * page.size;
        grow *= ps;
        // A few pixels more for the edges of smoothed letters.
        moved_x = std::min(2 * W, unit_x * ps + half_h * ps * std::sin(r.page.turn * DEG) + r.page.x * page.size +
                                      (r.page.off_centre ? half_w * ps : 0) + 4);
        moved_y = std::min(2 * H, unit_y * ps + half_w * ps * std::sin(r.page.turn * DEG) + r.page.y * page.size +
                                      (r.page.off_centre ? half_h * ps : 0) + 4);
    }
    const double half = (page.bottom - page.top) / 2;
    const double reach =
        page.size * (1.5 + layout::decoration_pad_em(look)) * grow + half * (grow - 1) + slide + moved_y;
    const auto top = free ? 0 : static_cast<std::int32_t>(std::clamp(std::floor(page.top - reach), 0.0, H));
    const auto bottom = free ? static_cast<std::int32_t>(height)
                             : static_cast<std::int32_t>(std::clamp(std::ceil(page.bottom + reach), 0.0, H));
    // Across, the page's lines with the same room at their sides: a canvas no wider than the words spares the
    // clearing, clipping and converting of pixels that stay clear.
    const double across =
        page.size * (1.5 + side_pad_em(look)) * grow + std::max(0.0, (right - left) / 2) * (grow - 1) + moved_x;
    // Even edges keep the picture on whole chroma samples of a 4:2:0 frame.
    auto even = [](double v) { return 2 * static_cast<std::int32_t>(std::floor(v / 2)); };
    const bool whole_width = free || band == Band::FrameWide || !(right > left);
    const std::int32_t x0 = whole_width ? 0 : std::max(0, even(left - across));
    const std::int32_t x1 = whole_width
                                ? static_cast<std::int32_t>(width)
                                : std::min(static_cast<std::int32_t>(width), even(std::ceil(right + across) + 1));
    if (bottom <= top || x1 <= x0) return std::nullopt;
    const auto band_w = static_cast<std::uint32_t>(x1 - x0), band_h = static_cast<std::uint32_t>(bottom - top);
    auto c = canvas::Canvas::create(band_w, band_h, fonts);
    if (!c) return std::nullopt;
    c->translate(-x0, -top);
    draw::draw_captions(*c, layout, t, width, height);
    if (band == Band::FrameWide) return kavro_render::live::LivePicture{c->rgba(), x0, top, band_w, band_h};
    // The band leaves room for everything the animations might do; the picture is only what they did, so that
    // reading the pixels back costs the ink and not the room (most of a band of moving letters stays clear).
    auto ink = c->ink_box();
    if (!ink) return std::nullopt;
    ink->x0 = std::min(ink->x0 - ink->x0 % 2, band_w);
    ink->x1 = std::min(ink->x1 + ink->x1 % 2, band_w);
    const std::uint32_t ink_w = ink->x1 - ink->x0, ink_h = ink->y1 - ink->y0;
    return kavro_render::live::LivePicture{c->rgba(*ink), x0 + static_cast<std::int32_t>(ink->x0),
                                           top + static_cast<std::int32_t>(ink->y0), ink_w, ink_h};
}

}  // namespace kavro_text::captions::track
