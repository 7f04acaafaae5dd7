#include "kavro_text/captions/draw.h"

#include "kavro_text/canvas/color.h"
#include "kavro_text/canvas/filter.h"
#include "kavro_text/canvas/text.h"
#include "kavro_text/captions/motion.h"
#include "kavro_text/engine/compose.h"
#include "kavro_text/engine/paint.h"
#include "kavro_text/layout.h"
#include "kavro_text/model/look.h"

#include "captions/css.h"
#include "detail/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

namespace kavro_text::captions::draw {
namespace {

using layout::LaidPage;
using layout::LaidWord;
using types::CaptionTemplate;

constexpr double PI = std::numbers::pi;
// A word counts as started this close before its start time, so that a frame at the exact start marks it.
constexpr double START_SLACK = 0.000001;
// The karaoke sweep of a word lasts at least this long (seconds).
constexpr double MIN_SWEEP = 0.05;

double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

void set_alpha(canvas::Canvas& c, double a) { c.set_alpha(static_cast<float>(clamp01(a))); }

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

struct Flat {
    const LaidWord* word;
    double baseline;
    std::size_t line = 0;  // the line of the page
};

// What animation effects add to one run of text.
struct Extra {
    std::vector<css::Shadow> shadows;
    double fill = 1;
};

// A finite value or the neutral one: a NaN reaching the drawing transform would spoil the whole canvas.
double finite_or(const std::optional<double>& v, double neutral) { return v && std::isfinite(*v) ? *v : neutral; }

void multiply(canvas::Affine& m, const canvas::Affine& n) {
    m = canvas::Affine{m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,       m.a * n.c + m.c * n.d,
                       m.b * n.c + m.d * n.d, m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

struct Box {
    double left = 0, top = 0, width = 0, height = 0;
};

// Applies an effect's transform, opacity and filters to the canvas for a thing in `box` at font size `em`
// pixels; `device` is output pixels per layout pixel. Returns false when the thing is not drawn at all.
bool apply_fx(canvas::Canvas& c, const anims::Fx& fx, const Box& box, double em, double device) {
    const double opacity = finite_or(fx.opacity, 1);
    if (opacity <= 0.001) return false;
    const double x = finite_or(fx.x, 0), y = finite_or(fx.y, 0), rot = finite_or(fx.rotate, 0);
    const double rx = finite_or(fx.rotate_x, 0), ry = finite_or(fx.rotate_y, 0), skew = finite_or(fx.skew_x, 0);
    const double sx = finite_or(fx.scale_x, 1), sy = finite_or(fx.scale_y, 1);
    double scale = 1;
    if (x != 0 || y != 0 || rot != 0 || rx != 0 || ry != 0 || skew != 0 || sx != 1 || sy != 1) {
        const double ox = box.left + box.width * finite_or(fx.origin_x, 0.5);
        const double oy = box.top + box.height * finite_or(fx.origin_y, 0.5);
        c.translate(ox + em * x, oy + em * y);
        c.rotate(rot * PI / 180);
        c.scale(std::cos(ry * PI / 180), std::cos(rx * PI / 180));
        if (skew != 0) {
            const double k = std::tan(skew * PI / 180);
            if (std::isfinite(k)) multiply(c.state.transform, canvas::Affine{1, 0, k, 1, 0, 0});
        }
        c.scale(sx, sy);
        c.translate(-ox, -oy);
        scale = std::max(std::max(std::abs(sx), std::abs(sy)), 0.01);
    }
    c.set_alpha(static_cast<float>(c.state.alpha * clamp01(opacity)));
    std::string filters;
    auto add = [&](const std::string& f) { filters += (filters.empty() ? "" : " ") + f; };
    if (const double b = finite_or(fx.blur, 0) * em * scale * device; b > 0.001) add(fmt::format("blur({:.2f}px)", b));
    if (const double v = finite_or(fx.brightness, 1); v != 1) add("brightness(" + anims::js(v) + ")");
    if (const double v = finite_or(fx.contrast, 1); v != 1) add("contrast(" + anims::js(v) + ")");
    if (const double v = finite_or(fx.hue_rotate, 0); v != 0) add("hue-rotate(" + anims::js(v) + "deg)");
    if (const double v = finite_or(fx.grayscale, 0); v != 0) add("grayscale(" + anims::js(v) + ")");
    if (const double v = finite_or(fx.sepia, 0); v != 0) add("sepia(" + anims::js(v) + ")");
    if (!filters.empty()) c.set_filter(filters);
    return true;
}

// Clips the canvas to an effect's clip shape over the box.
void apply_clip(canvas::Canvas& c, const std::optional<std::string>& clip, const Box& box, double em) {
    if (!clip) return;
    const auto shape = css::clip_of(*clip, box.left, box.top, box.width, box.height, em);
    if (!shape) return;
    c.begin_path();
    c.move_to(shape->points.front().first, shape->points.front().second);
    for (std::size_t i = 1; i < shape->points.size(); ++i) c.line_to(shape->points[i].first, shape->points[i].second);
    c.close_path();
    c.clip_rule(canvas::FillRule::NonZero);
}

// A spoken word grows by at most this much of the font size in width, so that it does not run into its
// neighbours however hard its animation scales it.
constexpr double MAX_WORD_GROWTH_EM = 0.18;

void limit_growth(anims::Fx& fx, double width, double em) {
    const double sx = finite_or(fx.scale_x, 1), sy = finite_or(fx.scale_y, 1);
    const double v = std::max(sx, sy);
    if (!(v > 1) || !(width > 0)) return;
    const double most = em * MAX_WORD_GROWTH_EM / width + 1;
    if (v <= most) return;
    fx.scale_x = (sx - 1) * (most - 1) / (v - 1) + 1;
    fx.scale_y = (sy - 1) * (most - 1) / (v - 1) + 1;
}

// The quoted family of a CSS font text ("'Orbitron', var(--cap-font)" → "Orbitron").
std::optional<std::string> quoted_family(std::string_view font) {
    const auto a = font.find('\'');
    if (a == std::string_view::npos) return std::nullopt;
    const auto b = font.find('\'', a + 1);
    if (b == std::string_view::npos || b == a + 1) return std::nullopt;
    return std::string(font.substr(a + 1, b - a - 1));
}

// Everything one page's drawing shares.
struct PageDraw {
    canvas::Canvas& c;
    const CaptionTemplate& look;
    const LaidPage& page;
    double t = 0;
    double opacity = 1;
    double device_scale = 1;  // output pixels per layout pixel, times the page's scale
    std::vector<Flat> flats;
    std::string mode;  // the highlight mode in effect
    std::optional<std::size_t> active;

    void backgrounds() {
        const auto& bg = *look.text.background;
        const double size = page.size;
        c.set_fill_color(bg.color);
        set_alpha(c, opacity * bg.opacity);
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
        set_alpha(c, opacity);
    }

    void highlight_box(bool glide = true) {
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

    void set_word_font(const LaidWord& w) {
        const auto font = w.rtl ? layout::plain_font(look.text, page.size) : layout::caption_font(look.text, page.size);
        c.set_font(layout::caption_font_css(font));
        c.set_letter_spacing(std::isfinite(font.spacing) ? static_cast<float>(font.spacing) : 0.0F);
        c.state.rtl = w.rtl;
    }

    // The layers of one run of text at (x, b): glow, outline, shadow, fill and synthetic bold. `extra` adds the
    // shadows of animation effects behind it and draws only that share of the fill.
    void layers(std::string_view text, double x, double b, std::string_view color, bool rtl,
                const Extra* extra = nullptr) {
        const auto& st = look.text;
        const double size = page.size;
        if (extra != nullptr) extra_shadows(text, x, b, *extra);
        if (st.glow) {
            c.save();
            set_alpha(c, opacity * st.glow->opacity);
            c.set_fill_color(st.glow->color);
            const double k = size * device_scale;
            set_shadow(c, st.glow->color, 1, st.glow->blur_em * k, st.glow->offset_x_em * k, st.glow->offset_y_em * k);
            c.fill_text(text, x, b);
            c.restore();
        }
        if (st.stroke) {
            c.set_stroke_color(st.stroke->color);
            const double lw = 2 * st.stroke->width_em * size;
            if (std::isnormal(lw) && lw > 0) c.set_line_width(lw);
        }
        if (st.shadow) {
            const auto& sh = *st.shadow;
            if (sh.blur_em < 0.03) {
                const double dx = sh.offset_x_em * size, dy = sh.offset_y_em * size;
                set_alpha(c, opacity * sh.opacity);
                if (st.stroke) {
                    c.save();
                    c.set_stroke_color(sh.color);
                    c.stroke_text(text, x + dx, b + dy);
                    c.restore();
                }
                set_alpha(c, opacity * sh.opacity);
                c.set_fill_color(sh.color);
                c.fill_text(text, x + dx, b + dy);
                set_alpha(c, opacity);
            } else {
                const double k = size * device_scale;
                set_shadow(c, sh.color, sh.opacity, sh.blur_em * k, sh.offset_x_em * k, sh.offset_y_em * k);
            }
        }
        if (st.stroke) {
            c.stroke_text(text, x, b);
            clear_shadow(c);
        }
        c.set_fill_color(color);
        if (!rtl && st.bold == true) {
            c.save();
            clear_shadow(c);
            c.set_stroke_color(color);
            c.set_line_width(0.06 * size);
            c.stroke_text(text, x, b);
            c.restore();
        }
        c.fill_text(text, x, b);
        clear_shadow(c);
    }

    std::string_view word_color(std::size_t j) const {
        const std::string_view text = look.text.fill;
        const std::string_view upcoming =
            look.upcoming && look.upcoming->fill ? std::string_view(*look.upcoming->fill) : text;
        if (look.highlight.mode == "karaoke") return mode == "karaoke" && active && j < *active ? text : upcoming;
        if (mode == "activeWord" && active == j && look.active && look.active->fill) return *look.active->fill;
        return text;
    }

    // Bends the words of a curved style's line along a circle arc: each word keeps its shape, moves onto the
    // arc and turns with it. Returns whether the canvas was saved (and must be restored).
    bool bend(const LaidWord& w, double b) {
        const double curve = look.text.curve.value_or(0);
        if (curve == 0 || !std::isfinite(curve)) return false;
        const auto line = std::find_if(page.lines.begin(), page.lines.end(),
                                       [&](const layout::LaidLine& l) { return l.baseline == b; });
        if (line == page.lines.end()) return false;
        const Bend bent = bend_on_arc(curve, line->x, line->width, w.x + w.width / 2);
        if (!bent.on) return false;
        c.save();
        c.translate(bent.x, b + bent.drop);
        c.rotate(bent.turn);
        c.translate(-(w.x + w.width / 2), -b);
        return true;
    }

    void word(std::size_t j) {
        const LaidWord& w = *flats[j].word;
        const double b = flats[j].baseline, size = page.size;
        set_word_font(w);
        const bool bent = bend(w, b);
        const std::string_view color = word_color(j);
        const double scale = mode == "activeWord" && active == j && look.active ? look.active->scale.value_or(1) : 1;
        const bool scaled = scale != 1 && std::isfinite(scale);
        if (scaled) {
            c.save();
            const double cx = w.x + w.width / 2, cy = b - page.ascent / 2;
            c.translate(cx, cy);
            c.scale(scale, scale);
            c.translate(-cx, -cy);
        }
        layers(w.text, w.x, b, color, w.rtl);
        if (mode == "karaoke" && active == j) {
            const double p = clamp01((t - w.start) / std::max(w.end - w.start, MIN_SWEEP));
            c.save();
            c.begin_path();
            const double x = w.rtl ? w.x + (1 - p) * w.width : w.x - size;
            c.rect(x, b - 2 * size, size + p * w.width, 3 * size);
            c.clip_rule(canvas::FillRule::NonZero);
            c.set_fill_color(look.text.fill);
            c.fill_text(w.text, w.x, b);
            c.restore();
        }
        if (scaled) c.restore();
        if (bent) c.restore();
    }

    // ---- pages in a text look -----------------------------------------------------------------------------

    // Paints the flats `which` in a text look through the text engine, as words already placed.
    void paint_in_look(const std::vector<std::size_t>& which, const model::TextLook& text_look, double width,
                       double height) {
        const bool all_rtl = std::all_of(flats.begin(), flats.end(), [](const Flat& f) { return f.word->rtl; });
        const auto font =
            all_rtl ? layout::plain_font(look.text, page.size) : layout::caption_font(look.text, page.size);
        kavro_text::layout::LayoutBase base;
        base.font = layout::caption_font_css(font);
        base.width = width;
        base.height = height;
        base.font_size = page.size;
        base.ascent = page.ascent;
        base.descent = page.descent;
        base.measured = true;
        for (const std::size_t k : which) {
            const Flat& f = flats[k];
            kavro_text::layout::LayoutPiece p;
            p.text = f.word->text;
            p.index = p.word = k;
            p.line = f.line;
            p.rect = {f.word->x, f.baseline - page.ascent, f.word->width, page.ascent + page.descent};
            p.baseline = f.baseline;
            p.rtl = f.word->rtl;
            p.whole_word = true;
            base.rtl = base.rtl || p.rtl;
            base.pieces.push_back(std::move(p));
        }
        const auto laid = kavro_text::layout::build_layout(std::move(base));
        // The look plays no motion of its own: its phases carry none, over a span no caption reaches the end of.
        const engine::compose::MotionSlots slots{nullptr, nullptr, nullptr, 0, 1e9};
        const auto plan = engine::compose::plan_text(slots, laid, engine::motion::FindMotion{}, t);
        engine::paint::TextPaintInput input;
        input.look = &text_look;
        input.layout = &laid;
        input.letter_spacing = std::isfinite(font.spacing) && page.size > 0 ? font.spacing / page.size : 0;
        input.underline = look.text.underline.value_or(false);
        const auto& m = c.state.transform;
        engine::paint::paint_planned_text(c, input, plan, m, engine::paint::Quick::No, t, std::hypot(m.a, m.b));
    }

    void run_in_look(const model::TextLook& text_look, double width, double height) {
        for (std::size_t i = 0; i < page.lines.size(); ++i)
            for (const auto& w : page.lines[i].words) flats.push_back({&w, page.lines[i].baseline, i});
        mode = page.exact ? look.highlight.mode : "none";
        // An animated style's words mark the spoken one even when its template marks none.
        if (mode == "none" && page.exact && look.lab) mode = "activeWord";
        if (mode != "none")
            for (std::size_t j = 0; j < flats.size(); ++j)
                if (flats[j].word->start <= t + START_SLACK) active = j;
        if (mode == "box" && look.active && look.active->box && active) highlight_box(false);
        std::vector<std::size_t> all(flats.size());
        for (std::size_t j = 0; j < all.size(); ++j) all[j] = j;
        paint_in_look(all, text_look, width, height);
        if (!active) return;
        auto solid = [&](const std::string& colour) {
            model::TextLook copy = text_look;
            copy.fill = model::PaintSolid{colour};
            return copy;
        };
        if (mode == "activeWord") {
            std::optional<std::string> colour = look.active ? look.active->fill : std::nullopt;
            if (!colour && look.lab) colour = look.lab->palette.active;
            if (!colour) return;
            c.save();
            const double scale = look.active ? look.active->scale.value_or(1) : 1;
            if (scale != 1 && std::isfinite(scale)) {
                const LaidWord& w = *flats[*active].word;
                const double cx = w.x + w.width / 2, cy = flats[*active].baseline - page.ascent / 2;
                c.translate(cx, cy);
                c.scale(scale, scale);
                c.translate(-cx, -cy);
            }
            paint_in_look({*active}, solid(*colour), width, height);
            c.restore();
        } else if (mode == "karaoke") {
            std::vector<std::size_t> spoken(*active + 1);
            for (std::size_t j = 0; j <= *active; ++j) spoken[j] = j;
            paint_in_look(spoken, solid(look.text.fill), width, height);
        }
    }

    // ---- animated pages ----------------------------------------------------------------------------------

    const motion::CaptionMotion* motion = nullptr;
    motion::PageEffects effects{};
    std::vector<anims::WordState> states{};
    std::vector<std::vector<std::size_t>> letters{};  // grapheme starts of each word
    double letter_count = 0, cap_left = 0, cap_width = 1;
    bool by_letter = false;

    css::Vars vars(std::string_view current) const { return {motion->palette.active, look.text.fill, current}; }

    std::vector<anims::Fx> unit_fx(anims::UnitKind kind, const anims::UnitInfo& u) const {
        std::vector<anims::Fx> out;
        for (const auto& [k, f] : effects.units)
            if (k == kind) out.push_back(f(u));
        return out;
    }

    void extra_shadows(std::string_view text, double x, double b, const Extra& e) {
        for (const auto& sh : e.shadows) {
            c.save();
            const double k = page.size * device_scale;
            set_alpha(c, c.state.alpha);
            c.set_fill_color(css::color_text(sh.color));
            if (sh.blur > 0.001) {
                set_shadow(c, css::color_text(sh.color), 1, sh.blur * k, sh.x * k, sh.y * k);
                c.fill_text(text, x, b);
            } else {
                c.fill_text(text, x + sh.x * page.size, b + sh.y * page.size);
            }
            c.restore();
        }
    }

    // The word context of the page at its time: the group being spoken and when it began.
    anims::word::WordCtx word_ctx(const anims::word::WordLook& wl) const {
        anims::word::WordCtx ctx{wl, t - page.start, 1, 0, 0};
        std::size_t last = 0;
        for (std::size_t k = 0; k < states.size(); ++k)
            if (states[k].state != -1) last = k;
        const std::uint64_t group = motion->word_mode;
        if (group > 0 && !states.empty()) {
            const std::size_t chunk = last / group, first = std::min(chunk * group, states.size() - 1);
            ctx.chunk = static_cast<double>(chunk);
            ctx.chunk_start = states[first].start - page.start;
        }
        return ctx;
    }

    void pill(std::size_t j) {
        const auto& p = motion->palette;
        const LaidWord& w = *flats[j].word;
        const double size = page.size, px = p.highlight_pad_em * size;
        c.save();
        c.set_fill_color(p.highlight_background);
        rounded_rect(c, w.x - px, flats[j].baseline - page.ascent - px, w.width + 2 * px,
                     page.ascent + page.descent + 2 * px, p.highlight_radius_em * size);
        c.restore();
    }

    void moving_word(std::size_t j, const anims::Fx& page_fx, const anims::word::WordCtx& ctx) {
        const LaidWord& w = *flats[j].word;
        const double b = flats[j].baseline, size = page.size;
        const auto n = static_cast<double>(flats.size());
        const anims::UnitInfo wu{w.text,
                                 static_cast<double>(j),
                                 n,
                                 static_cast<double>(j),
                                 n,
                                 (w.x + w.width / 2 - cap_left) / cap_width,
                                 anims::unit_random(static_cast<double>(j), anims::UnitKind::Word)};
        const anims::Fx own = [&] {
            anims::Fx f = motion->word.word(states[j], ctx);
            limit_growth(f, w.width, size);
            return f;
        }();
        if (own.hidden) return;
        auto parts = unit_fx(anims::UnitKind::Word, wu);
        std::vector<const anims::Fx*> refs;
        for (const auto& f : parts) refs.push_back(&f);
        refs.push_back(&own);
        const anims::Fx wf = anims::compose(refs);
        const bool active_word = states[j].state == 0;
        if (motion->word.kind == motion::WordRun::Kind::Animation && motion->word.impl.pill_flag && active_word)
            pill(j);
        c.save();
        const bool bent = bend(w, b);
        const Box box{w.x, b - page.ascent, w.width, page.ascent + page.descent};
        if (!apply_fx(c, wf, box, size, device_scale)) {
            if (bent) c.restore();
            c.restore();
            return;
        }
        apply_clip(c, wf.clip, box, size);
        auto font = w.rtl ? layout::plain_font(look.text, size) : layout::caption_font(look.text, size);
        if (own.weight && std::isfinite(*own.weight)) font.weight = *own.weight;
        if (page_fx.font)
            if (auto fam = quoted_family(*page_fx.font)) font.family = *fam;
        const double spacing = finite_or(page_fx.letter_spacing, 0) * size + finite_or(wf.letter_spacing, 0) * size;
        c.set_font(layout::caption_font_css(font));
        c.set_letter_spacing(static_cast<float>((std::isfinite(font.spacing) ? font.spacing : 0.0) + spacing));
        c.state.rtl = w.rtl;
        std::string color = look.text.fill;
        for (const auto* t : {&page_fx.color, &wf.color})
            if (*t)
                if (const auto rgba = css::color_of(**t, vars(color))) color = css::color_text(*rgba);
        Extra extra;
        extra.fill = finite_or(page_fx.fill, 1);
        for (const auto* sh : {&page_fx.shadow, &wf.shadow, &own.glow})
            if (*sh)
                for (auto& one : css::shadows_of(**sh, vars(color))) extra.shadows.push_back(one);
        const std::size_t graphemes = letters[j].size();
        const double shift = w.rtl ? 0 : -spacing * static_cast<double>(graphemes) / 2;
        if (by_letter && !w.rtl && graphemes > 0)
            moving_letters(j, w.x + shift, b, color, extra);
        else
            layers(wf.text ? std::string_view(*wf.text) : std::string_view(w.text), w.x + shift, b, color, w.rtl,
                   &extra);
        if (own.karaoke && *own.karaoke > 0) {
            const double k = clamp01(*own.karaoke);
            c.save();
            c.begin_path();
            const double x = w.rtl ? w.x + (1 - k) * w.width : w.x - size;
            c.rect(x, b - 2 * size, size + k * w.width, 3 * size);
            c.clip_rule(canvas::FillRule::NonZero);
            c.set_fill_color(motion->palette.active);
            c.fill_text(w.text, w.x + shift, b);
            c.restore();
        }
        if (own.underline && *own.underline > 0) {
            c.set_fill_color(motion->palette.active);
            c.fill_rect(w.x, b + 0.12 * size, clamp01(*own.underline) * w.width, 0.06 * size);
        }
        if (bent) c.restore();
        c.restore();
    }

    void moving_letters(std::size_t j, double x0, double b, const std::string& color, const Extra& extra) {
        const LaidWord& w = *flats[j].word;
        const auto& starts = letters[j];
        double before = 0;
        for (std::size_t k = 0; k < j; ++k) before += static_cast<double>(letters[k].size());
        // Letters are placed by their own advances, so a long word costs its length and not its square.
        double lx = x0;
        for (std::size_t g = 0; g < starts.size(); ++g) {
            const std::size_t end = g + 1 < starts.size() ? starts[g + 1] : w.text.size();
            const std::string_view letter = std::string_view(w.text).substr(starts[g], end - starts[g]);
            const double lw = canvas::text::measure(c, letter).width;
            const double left = lx;
            lx += std::isfinite(lw) ? lw : 0;
            const double index = before + static_cast<double>(g);
            const anims::UnitInfo u{letter,
                                    index,
                                    letter_count,
                                    static_cast<double>(j),
                                    static_cast<double>(flats.size()),
                                    (left + lw / 2 - cap_left) / cap_width,
                                    anims::unit_random(index, anims::UnitKind::Letter)};
            auto parts = unit_fx(anims::UnitKind::Letter, u);
            std::vector<const anims::Fx*> refs;
            for (const auto& f : parts) refs.push_back(&f);
            const anims::Fx lf = anims::compose(refs);
            c.save();
            const Box box{left, b - page.ascent, lw, page.ascent + page.descent};
            if (apply_fx(c, lf, box, page.size, device_scale)) {
                apply_clip(c, lf.clip, box, page.size);
                if (lf.font)
                    if (auto fam = quoted_family(*lf.font)) {
                        auto font = layout::caption_font(look.text, page.size);
                        font.family = *fam;
                        c.set_font(layout::caption_font_css(font));
                    }
                std::string lcolor = color;
                if (lf.color)
                    if (const auto rgba = css::color_of(*lf.color, vars(color))) lcolor = css::color_text(*rgba);
                Extra e = extra;
                if (lf.shadow)
                    for (auto& one : css::shadows_of(*lf.shadow, vars(lcolor))) e.shadows.push_back(one);
                layers(lf.text ? std::string_view(*lf.text) : letter, left, b, lcolor, false, &e);
            }
            c.restore();
        }
    }

    // Rolling captions show the page before with this one: its words roll away upwards as these come in.
    const LaidPage* previous = nullptr;
    std::size_t previous_words = 0;

    void run_moving(const anims::Fx& page_fx) {
        if (previous != nullptr)
            for (const auto& l : previous->lines)
                for (const auto& w : l.words) flats.push_back({&w, l.baseline});
        previous_words = flats.size();
        for (const auto& l : page.lines)
            for (const auto& w : l.words) flats.push_back({&w, l.baseline});
        std::vector<anims::TimedText> timed;
        for (const auto& f : flats) {
            timed.push_back({f.word->text, f.word->start, f.word->end});
            letters.push_back(detail::grapheme_starts(f.word->text));
            letter_count += static_cast<double>(letters.back().size());
        }
        states = anims::word_states(timed, t);
        if (previous != nullptr) {
            // The page before is indexed from 0 and this one from 4, the line that comes in.
            for (std::size_t k = previous_words; k < states.size(); ++k) states[k].index = 4 + (k - previous_words);
        }
        by_letter = motion->letters && std::any_of(effects.units.begin(), effects.units.end(),
                                                   [](const auto& u) { return u.first == anims::UnitKind::Letter; });
        const auto& p = motion->palette;
        const anims::word::WordLook wl{p.active, p.inactive, p.glow, p.timing, p.emphasis_scale, look.text.line_height};
        auto ctx = word_ctx(wl);
        if (motion->rolling_flag) {
            ctx.chunk = previous != nullptr ? 1 : 0;
            ctx.chunk_start = 0;
        }
        c.state.text_align = canvas::TextAlign::Left;
        c.state.text_baseline = canvas::TextBaseline::Alphabetic;
        c.state.line_join = canvas::LineJoin::Round;
        if (look.text.background) backgrounds();
        for (std::size_t j = 0; j < flats.size(); ++j) moving_word(j, page_fx, ctx);
        if (look.text.underline == true) {
            c.set_fill_color(look.text.fill);
            for (const auto& l : page.lines) c.fill_rect(l.x, l.baseline + 0.12 * page.size, l.width, 0.06 * page.size);
        }
    }

    void run() {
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
            c.set_fill_color(look.text.fill);
            for (const auto& l : page.lines) c.fill_rect(l.x, l.baseline + 0.12 * page.size, l.width, 0.06 * page.size);
        }
    }
};

// The lines' box of a page: left, top, width and height.
Box lines_box(const LaidPage& page) {
    double left = INFINITY, right = -INFINITY;
    for (const auto& l : page.lines) {
        left = std::min(left, l.x);
        right = std::max(right, l.x + l.width);
    }
    if (page.lines.empty() || !(right >= left)) return {0, page.top, 1, page.bottom - page.top};
    const double top = page.lines.front().baseline - page.ascent;
    return {left, top, std::max(right - left, 1.0), page.lines.back().baseline + page.descent - top};
}

// Masks what was drawn on `layer` with a gradient over the box (reaching a little past it).
void mask_layer(canvas::Canvas& layer, const css::Gradient& g, const Box& box, double em) {
    layer.save();
    layer.state.filters.clear();
    layer.state.shadow_color = canvas::color::Rgba{};
    layer.set_alpha(1);
    layer.state.composite = canvas::Composite::DestinationIn;
    canvas::Linear lin{
        static_cast<float>(g.x0), static_cast<float>(g.y0), static_cast<float>(g.x1), static_cast<float>(g.y1), {}};
    for (const auto& [at, color] : g.stops) lin.stops.emplace_back(at, color);
    layer.set_fill(std::move(lin));
    layer.fill_rect(box.left - 2 * em, box.top - 2 * em, box.width + 4 * em, box.height + 4 * em);
    layer.restore();
}

// Lays a page drawn apart on `c` once, with `c`'s opacity and filters: a see-through outlined page keeps its
// outline from showing through its fill, and a blur softens the page as one picture.
void lay_layer(canvas::Canvas& c, const canvas::Canvas& layer) {
    c.save();
    c.state.transform = canvas::Affine{};
    c.draw_canvas(layer, 0, 0);
    c.restore();
}

bool blurs(const canvas::Canvas& c) {
    return std::any_of(c.state.filters.begin(), c.state.filters.end(), [](const canvas::filter::FilterOp& f) {
        return std::holds_alternative<canvas::filter::Blur>(f);
    });
}

// The template's own blur of the whole page, after the animations' filters.
void add_template_blur(canvas::Canvas& c, const CaptionTemplate& look, const anims::Fx& fx, double em, double device) {
    const double blur = finite_or(look.text.blur_em, 0);
    if (blur == 0) return;
    const double grow = std::max(std::abs(finite_or(fx.scale_x, 1)), std::abs(finite_or(fx.scale_y, 1)));
    const double px = grow * device * blur * em;
    if (!(px > 0.001)) return;
    for (auto& op : canvas::filter::parse_filter(fmt::format("blur({:.2f}px)", px))) c.state.filters.push_back(op);
}

// A page of a track with animations: the template's own transitions where no track animation takes their slot,
// then the page's entrance, exit and loop, each word's animation and each letter's.
void draw_moving(canvas::Canvas& c, const layout::CaptionLayout& layout, const LaidPage& page,
                 const motion::CaptionMotion& m, double t, double out_width, double out_height) {
    const CaptionTemplate& look = *layout.look;
    const PageAnimState anim = page_anim(t, look, page, {m.template_in, m.template_out});
    double letters = 0;
    for (const auto& l : page.lines)
        for (const auto& w : l.words) letters += static_cast<double>(detail::grapheme_starts(w.text).size());
    auto effects = motion::page_effects(m, page.start, page.end, letters, t);
    const anims::Fx page_fx = effects.page.value_or(anims::Fx{});
    c.save();
    const double s = std::min(out_width / layout.width, out_height / layout.height);
    if (s != 1 && std::isfinite(s) && s > 0) c.scale(s, s);
    set_alpha(c, anim.opacity);
    const Box box = lines_box(page);
    if (anim.scale != 1 || anim.offset != 0) {
        const double cx = layout.width / 2, cy = (page.top + page.bottom) / 2;
        c.translate(cx, cy + anim.offset);
        c.scale(anim.scale, anim.scale);
        c.translate(-cx, -cy);
    }
    if (const double rot = look.text.rotation.value_or(0); rot != 0 && std::isfinite(rot)) {
        const double cx = box.left + box.width / 2, cy = (page.top + page.bottom) / 2;
        c.translate(cx, cy);
        c.rotate(rot * PI / 180);
        c.translate(-cx, -cy);
    }
    const double device = (std::isfinite(s) && s > 0 ? s : 1) * anim.scale;
    if (!apply_fx(c, page_fx, box, page.size, device)) {
        c.restore();
        return;
    }
    apply_clip(c, page_fx.clip, box, page.size);
    add_template_blur(c, look, page_fx, page.size, device);
    const css::Vars vars{m.palette.active, look.text.fill, look.text.fill};
    const auto gradient =
        page_fx.mask ? css::gradient_of(*page_fx.mask, box.left, box.top, box.width, box.height, vars) : std::nullopt;
    // Drawn apart and laid once: a masked page, a see-through page with an outline, and a blurred page.
    const double opacity = c.state.alpha;
    const bool apart = gradient || (opacity < 0.999 && look.text.stroke) || blurs(c);
    std::optional<canvas::Canvas> layer;
    if (apart)
        if (auto made = canvas::Canvas::create(c.width(), c.height(), c.book_ptr())) {
            layer.emplace(std::move(*made));
            layer->state = c.state;
            layer->state.filters.clear();
            layer->set_alpha(1);
        }
    PageDraw d{layer ? *layer : c,
               look,
               page,
               t,
               layer ? 1.0 : anim.opacity * finite_or(page_fx.opacity, 1),
               device,
               {},
               {},
               {}};
    d.motion = &m;
    d.effects = std::move(effects);
    d.cap_left = box.left;
    d.cap_width = box.width;
    if (m.rolling_flag) {
        const auto at = static_cast<std::size_t>(&page - layout.pages.data());
        if (at > 0 && at < layout.pages.size()) d.previous = &layout.pages[at - 1];
    }
    d.run_moving(page_fx);
    if (layer) {
        if (gradient) mask_layer(*layer, *gradient, box, page.size);
        lay_layer(c, *layer);
    }
    c.restore();
}

}  // namespace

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
    if (layout.motion && !(layout.text_look && layout.look->text_look)) {
        draw_moving(c, layout, page, *layout.motion, t, out_width, out_height);
        return;
    }
    const CaptionTemplate& look = *layout.look;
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
    if (in_look) {
        d.run_in_look(*layout.text_look, layout.width, layout.height);
    } else {
        d.run();
    }
    c.restore();
}

}  // namespace kavro_text::captions::draw
