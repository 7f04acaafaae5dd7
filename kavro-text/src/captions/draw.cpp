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

namespace kavro_text::captions::draw::page_draw {

void clear_shadow(canvas::Canvas& c) {
    c.state.shadow_color = canvas::color::Rgba{};
    c.state.shadow_blur = 0;
    c.state.shadow_x = 0;
    c.state.shadow_y = 0;
}

void set_shadow(canvas::Canvas& c, std::string_view color, double alpha, double blur, double dx, double dy) {
    auto rgba = canvas::color::parse_color(color).value_or(canvas::color::Rgba{});
    rgba.a *= static_cast<float>(clamp01(alpha));
    c.state.shadow_color = rgba;
    c.state.shadow_blur = static_cast<float>(std::isfinite(blur) ? std::max(0.0, blur) : 0.0);
    c.state.shadow_x = static_cast<float>(std::isfinite(dx) ? dx : 0.0);
    c.state.shadow_y = static_cast<float>(std::isfinite(dy) ? dy : 0.0);
}

void PageDraw::backgrounds(BoxShadow shadow) {
    const auto& bg = *look.text.background;
    const double size = page.size;
    c.save();
    c.set_fill_color(bg.color);
    set_alpha(c, opacity * bg.opacity);
    if (shadow == BoxShadow::AsStyled && look.text.background_shadow) {
        // A dark shadow under the boxes, deeper under one box behind the whole caption; in output pixels.
        const bool one_box = bg.mode == "box";
        const double u = device_scale;
        set_shadow(c, "#000000", one_box ? 0.45 : 0.4, (one_box ? 50 : 30) * u, 0, (one_box ? 18 : 12) * u);
    }
    const double ox = bg.offset_x_em.value_or(0) * size, oy = bg.offset_y_em.value_or(0) * size;
    const double px = bg.pad_x_em * size, py = bg.pad_y_em * size;
    auto box = [&](double l, double tp, double w, double h) {
        rounded_rect(c, l + ox, tp + oy, w, h, std::max(0.0, std::min({bg.radius_em * size, w / 2, h / 2})));
    };
    if (bg.mode == "box") {
        double left = INFINITY, right = -INFINITY;
        for (const auto& l : page.lines) {
            left = std::min(left, l.x);
            right = std::max(right, l.x + l.width);
        }
        const double top = page.lines.front().baseline - page.ascent - py;
        const double bottom = page.lines.back().baseline + page.descent + py;
        box(left - px, top, right - left + 2 * px, bottom - top);
    } else {
        for (const auto& l : page.lines)
            box(l.x - px, l.baseline - page.ascent - py, l.width + 2 * px, page.ascent + page.descent + 2 * py);
    }
    c.restore();
}

void PageDraw::highlight_box(bool glide) {
    const auto& hb = *look.active->box;
    const double size = page.size;
    auto box_of = [&](const Flat& f) {
        return std::array<double, 4>{f.word->x - hb.pad_x_em * size, f.baseline - page.ascent - hb.pad_y_em * size,
                                     f.word->width + 2 * hb.pad_x_em * size,
                                     page.ascent + page.descent + 2 * hb.pad_y_em * size};
    };
    auto b = box_of(flats[*active]);
    if (glide && *active > 0 && look.highlight.transition_ms > 0 &&
        flats[*active - 1].baseline == flats[*active].baseline) {
        const double p = clamp01((t - flats[*active].word->start) * 1000 / look.highlight.transition_ms);
        const double e = 1 - std::pow(1 - p, 3);
        const auto prev = box_of(flats[*active - 1]);
        for (std::size_t k = 0; k < 3; ++k) b[k] = prev[k] + (b[k] - prev[k]) * e;
    }
    c.set_fill_color(hb.color);
    rounded_rect(c, b[0], b[1], b[2], b[3], hb.radius_em * size);
}

void PageDraw::set_word_font(const LaidWord& w) {
    const auto font = w.rtl ? layout::plain_font(look.text, page.size) : layout::caption_font(look.text, page.size);
    c.set_font(layout::caption_font_css(font));
    c.set_letter_spacing(std::isfinite(font.spacing) ? static_cast<float>(font.spacing) : 0.0F);
    c.state.rtl = w.rtl;
}

// The layers of one run of text at (x, b): glow, outline, shadow, fill and synthetic bold. `extra` adds the
// shadows of animation effects behind it and draws only that share of the fill.
void PageDraw::layers(std::string_view text, double x, double b, std::string_view color, Run run, const Extra* extra) {
    // An emoji is a picture: it takes no glow, outline, hard shadow or synthetic bold, only a soft shadow.
    const bool emoji = run == Run::Emoji;
    const bool outlined = look.text.stroke && !emoji;
    const bool plain = extra != nullptr && extra->plain;
    const auto& st = look.text;
    const double size = page.size;
    if (st.glow && !emoji && !plain) {
        c.save();
        set_alpha(c, opacity * st.glow->opacity);
        c.set_fill_color(st.glow->color);
        const double k = size * device_scale;
        set_shadow(c, st.glow->color, 1, st.glow->blur_em * k, st.glow->offset_x_em * k, st.glow->offset_y_em * k);
        c.fill_text(text, x, b);
        c.restore();
    }
    // The animations' shadows over the glow, under the template's own shadow.
    if (extra != nullptr && !plain) extra_shadows(text, x, b, *extra);
    if (outlined) {
        c.set_stroke_color(st.stroke->color);
        const double lw = 2 * st.stroke->width_em * size;
        if (std::isnormal(lw) && lw > 0) c.set_line_width(lw);
    }
    if (st.shadow && !plain) {
        const auto& sh = *st.shadow;
        if (sh.blur_em < 0.03) {
            const double dx = sh.offset_x_em * size, dy = sh.offset_y_em * size;
            set_alpha(c, opacity * sh.opacity);
            if (outlined) {
                c.save();
                c.set_stroke_color(sh.color);
                c.stroke_text(text, x + dx, b + dy);
                c.restore();
            }
            set_alpha(c, opacity * sh.opacity);
            c.set_fill_color(sh.color);
            if (!emoji) c.fill_text(text, x + dx, b + dy);
            set_alpha(c, opacity);
        } else {
            const double k = size * device_scale;
            set_shadow(c, sh.color, sh.opacity, sh.blur_em * k, sh.offset_x_em * k, sh.offset_y_em * k);
        }
    }
    if (outlined) {
        c.stroke_text(text, x, b);
        clear_shadow(c);
    }
    // The animated drawing paints with a paint of its own: opaque black for a colour that does not read, and the
    // style's second colour as a gradient down the letters. The plain drawing keeps the fill it had instead.
    std::optional<canvas::Style> paint;
    if (plain) {
        paint = canvas::Solid{canvas::color::parse_color(color).value_or(BLACK)};
        c.set_fill(*paint);
    } else if (extra != nullptr) {
        paint = fill_paint(color, b);
        c.set_fill(*paint);
    } else {
        c.set_fill_color(color);
    }
    if (run == Run::Ltr && st.bold == true) {
        c.save();
        clear_shadow(c);
        if (paint)
            c.state.stroke_style = *paint;
        else
            c.set_stroke_color(color);
        c.set_line_width(0.06 * size);
        c.stroke_text(text, x, b);
        c.restore();
    }
    c.fill_text(text, x, b);
    clear_shadow(c);
}

canvas::Style PageDraw::fill_paint(std::string_view color, double b) const {
    const auto solid = canvas::color::parse_color(color).value_or(BLACK);
    const auto& to = look.text.fill_to;
    if (!to) return canvas::Solid{solid};
    const double top = b - page.ascent, bottom = b + std::max(page.descent, 0.2 * page.size);
    if (!std::isfinite(top) || !std::isfinite(bottom)) return canvas::Solid{solid};
    const auto y0 = static_cast<float>(top), y1 = static_cast<float>(bottom);
    return canvas::Linear{0, y0, 0, y1, {{0.15F, solid}, {0.95F, canvas::color::parse_color(*to).value_or(BLACK)}}};
}

std::string_view PageDraw::word_color(std::size_t j) const {
    const std::string_view text = fill();
    const std::string_view upcoming =
        look.upcoming && look.upcoming->fill ? std::string_view(*look.upcoming->fill) : text;
    if (look.highlight.mode == "karaoke") return mode == "karaoke" && active && j < *active ? text : upcoming;
    if (mode == "activeWord" && active == j && look.active && look.active->fill) return *look.active->fill;
    return text;
}

// Bends the words of a curved style's line along a circle arc: each word keeps its shape, moves onto the
// arc and turns with it. Returns whether the canvas was saved (and must be restored).
bool PageDraw::bend(const LaidWord& w, double b) {
    const double curve = look.text.curve.value_or(0);
    if (curve == 0 || !std::isfinite(curve)) return false;
    const auto line =
        std::find_if(page.lines.begin(), page.lines.end(), [&](const layout::LaidLine& l) { return l.baseline == b; });
    if (line == page.lines.end()) return false;
    const Bend bent = bend_on_arc(curve, line->x, line->width, w.x + w.width / 2);
    if (!bent.on) return false;
    c.save();
    c.translate(bent.x, b + bent.drop);
    c.rotate(bent.turn);
    c.translate(-(w.x + w.width / 2), -b);
    return true;
}

double PageDraw::word_scale(std::size_t j, double scale) const {
    if (!(scale > 1) || !std::isfinite(scale)) return scale;
    const LaidWord& w = *flats[j].word;
    const double b = flats[j].baseline;
    const auto line =
        std::find_if(page.lines.begin(), page.lines.end(), [&](const layout::LaidLine& l) { return l.baseline == b; });
    if (line == page.lines.end() || line->words.size() < 2 || !(w.width > 0)) return scale;
    double words = 0;
    for (const auto& other : line->words) words += other.width;
    const double space = (line->width - words) / static_cast<double>(line->words.size() - 1);
    // Each side of the grown word may take half of what the outlines leave of the space: a long spoken
    // word in a thick outline would otherwise cover the space and read as one word with the next.
    const double outline = look.text.stroke ? look.text.stroke->width_em * page.size : 0;
    const double room = std::max(0.0, (space - outline) / 2);
    return std::clamp(1 + 2 * room / w.width, 1.0, scale);
}

void PageDraw::word(std::size_t j) {
    const LaidWord& w = *flats[j].word;
    const double b = flats[j].baseline, size = page.size;
    set_word_font(w);
    const bool bent = bend(w, b);
    const std::string_view color = word_color(j);
    const double scale =
        mode == "activeWord" && active == j && look.active ? word_scale(j, look.active->scale.value_or(1)) : 1;
    const bool scaled = scale != 1 && std::isfinite(scale);
    if (scaled) {
        c.save();
        const double cx = w.x + w.width / 2, cy = b - page.ascent / 2;
        c.translate(cx, cy);
        c.scale(scale, scale);
        c.translate(-cx, -cy);
    }
    layers(w.text, w.x, b, color, run_of(w));
    if (mode == "karaoke" && active == j) {
        const double p = clamp01((t - w.start) / std::max(w.end - w.start, MIN_SWEEP));
        c.save();
        c.begin_path();
        const double x = w.rtl ? w.x + (1 - p) * w.width : w.x - size;
        c.rect(x, b - 2 * size, size + p * w.width, 3 * size);
        c.clip_rule(canvas::FillRule::NonZero);
        c.set_fill_color(fill());
        c.fill_text(w.text, w.x, b);
        c.restore();
    }
    if (scaled) c.restore();
    if (bent) c.restore();
}

void PageDraw::run() {
    for (const auto& l : page.lines)
        for (const auto& w : l.words) flats.push_back({&w, l.baseline});
    mode = page.exact ? look.highlight.mode : "none";
    if (mode != "none")
        for (std::size_t j = 0; j < flats.size(); ++j)
            if (flats[j].word->start <= t + START_SLACK) active = j;
    c.state.text_align = canvas::TextAlign::Left;
    c.state.text_baseline = canvas::TextBaseline::Alphabetic;
    c.state.line_join = canvas::LineJoin::Round;
    if (look.text.background) backgrounds();
    if (mode == "box" && look.active && look.active->box && active) highlight_box();
    for (std::size_t j = 0; j < flats.size(); ++j) word(j);
    if (look.text.underline == true) {
        c.set_fill_color(fill());
        for (const auto& l : page.lines) c.fill_rect(l.x, l.baseline + 0.12 * page.size, l.width, 0.06 * page.size);
    }
}

}  // namespace kavro_text::captions::draw::page_draw
