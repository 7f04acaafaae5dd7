// Caption pages of a track with animations: page, word and letter effects over the template's drawing.
#include "captions/draw_page.h"

#include "kavro_text/canvas/filter.h"
#include "kavro_text/canvas/text.h"
#include "kavro_text/captions/motion.h"

#include "captions/css.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <variant>

namespace kavro_text::captions::draw::page_draw {
namespace {

void multiply(canvas::Affine& m, const canvas::Affine& n) {
    m = canvas::Affine{m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,       m.a * n.c + m.c * n.d,
                       m.b * n.c + m.d * n.d, m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

struct Box {
    double left = 0, top = 0, width = 0, height = 0;
};

// Whether an effect's filters take the place of the canvas's or come after them: a word's and a letter's filters
// add to the page's.
enum class Filters : std::uint8_t { Replace, Add };

// Moves the canvas by an effect's transform about its origin in `box` (the middle unless it says), at font size
// `em` pixels. Returns the factor the transform grows the thing by.
double transform_by(canvas::Canvas& c, const anims::Fx& fx, const Box& box, double em) {
    const double x = finite_or(fx.x, 0), y = finite_or(fx.y, 0), rot = finite_or(fx.rotate, 0);
    const double rx = finite_or(fx.rotate_x, 0), ry = finite_or(fx.rotate_y, 0), skew = finite_or(fx.skew_x, 0);
    const double sx = finite_or(fx.scale_x, 1), sy = finite_or(fx.scale_y, 1);
    if (x == 0 && y == 0 && rot == 0 && rx == 0 && ry == 0 && skew == 0 && sx == 1 && sy == 1) return 1;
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
    return std::max(std::max(std::abs(sx), std::abs(sy)), 0.01);
}

// Applies an effect's opacity and filters to the canvas for a thing at font size `em` pixels; `device` is output
// pixels per layout pixel of the thing (its transforms' growth included).
void paint_by(canvas::Canvas& c, const anims::Fx& fx, double em, double device, Filters mode) {
    c.set_alpha(static_cast<float>(c.state.alpha * clamp01(finite_or(fx.opacity, 1))));
    std::string filters;
    auto add = [&](const std::string& f) { filters += (filters.empty() ? "" : " ") + f; };
    if (const double b = finite_or(fx.blur, 0) * em * device; b > 0.001) add(fmt::format("blur({:.2f}px)", b));
    if (const double v = finite_or(fx.brightness, 1); v != 1) add("brightness(" + anims::js(v) + ")");
    if (const double v = finite_or(fx.contrast, 1); v != 1) add("contrast(" + anims::js(v) + ")");
    if (const double v = finite_or(fx.hue_rotate, 0); v != 0) add("hue-rotate(" + anims::js(v) + "deg)");
    if (const double v = finite_or(fx.grayscale, 0); v != 0) add("grayscale(" + anims::js(v) + ")");
    if (const double v = finite_or(fx.sepia, 0); v != 0) add("sepia(" + anims::js(v) + ")");
    if (filters.empty()) return;
    if (mode == Filters::Replace)
        c.set_filter(filters);
    else
        for (auto& op : canvas::filter::parse_filter(filters)) c.state.filters.push_back(op);
}

// Whether an effect leaves its thing to be drawn at all.
bool shows(const anims::Fx& fx) { return finite_or(fx.opacity, 1) > 0.001; }

// Applies an effect's transform, opacity and filters to the canvas for a thing in `box` at font size `em`
// pixels; `device` is output pixels per layout pixel. Returns the factor the transform grows the thing by, or
// nothing when the thing is not drawn at all.
std::optional<double> apply_fx(canvas::Canvas& c, const anims::Fx& fx, const Box& box, double em, double device) {
    if (!shows(fx)) return std::nullopt;
    const double scale = transform_by(c, fx, box, em);
    paint_by(c, fx, em, scale * device, Filters::Add);
    return scale;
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

// Rolling captions carry the page before when this one starts less than this after it ends (seconds), and
// number this page's words from the group size, or from this when words are not grouped.
constexpr double CARRIED_GAP = 0.05;
constexpr std::uint64_t CARRIED_OFFSET = 4;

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

// The caption box of a page: its lines' extent across and the page's band down, with the background's padding
// when the template draws one box behind the whole caption.
Box caption_box(const LaidPage& page, const CaptionTemplate& look) {
    double pad_x = 0, pad_y = 0;
    if (const auto& bg = look.text.background; bg && bg->mode == "box") {
        pad_x = page.size * finite_or(bg->pad_x_em, 0);
        pad_y = page.size * finite_or(bg->pad_y_em, 0);
    }
    double left = INFINITY, right = -INFINITY;
    for (const auto& l : page.lines) {
        left = std::min(left, l.x - pad_x);
        right = std::max(right, l.x + l.width + pad_x);
    }
    const double top = page.top - pad_y, height = page.bottom - page.top + 2 * pad_y;
    // A page without lines has no extent across: a box one pixel wide keeps the origins finite.
    if (page.lines.empty() || !(right >= left)) return {0, top, 1, height};
    return {left, top, std::max(right - left, 1.0), height};
}

// The spoken share of a karaoke word is painted again this far (in em) past its box, and an underline bar is
// this thick.
constexpr double KARAOKE_MARGIN_EM = 0.3;
constexpr double UNDERLINE_BAR_EM = 0.09;

// A mask reaches this far past the caption box on each side, so that what an animation moves or grows out of the
// box is masked by the gradient's end colours and not cut off.
constexpr double MASK_MARGIN_EM = 4;

// Masks what was drawn on `layer` with a gradient over the box (reaching past it).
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
    layer.fill_rect(box.left - MASK_MARGIN_EM * em, box.top - MASK_MARGIN_EM * em, box.width + 2 * MASK_MARGIN_EM * em,
                    box.height + 2 * MASK_MARGIN_EM * em);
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
}  // namespace

css::Vars PageDraw::vars(std::string_view current) const { return {motion->palette.active, fill(), current}; }

std::vector<anims::Fx> PageDraw::unit_fx(anims::UnitKind kind, const anims::UnitInfo& u) const {
    std::vector<anims::Fx> out;
    for (const auto& [k, f] : effects.units)
        if (k == kind) out.push_back(f(u));
    return out;
}

void PageDraw::extra_shadows(std::string_view text, double x, double b, const Extra& e) {
    for (const auto& sh : e.shadows) {
        c.save();
        const double k = page.size * device_scale;
        set_alpha(c, c.state.alpha);
        c.set_fill_color(css::color_text(sh.color));
        // A blur of a hundredth of a pixel or less is a hard copy.
        if (sh.blur * page.size > 0.01) {
            set_shadow(c, css::color_text(sh.color), 1, sh.blur * k, sh.x * k, sh.y * k);
            c.fill_text(text, x, b);
        } else {
            c.fill_text(text, x + sh.x * page.size, b + sh.y * page.size);
        }
        c.restore();
    }
}

// The word context of the page at its time: the group being spoken and when it began.
anims::word::WordCtx PageDraw::word_ctx(const anims::word::WordLook& wl) const {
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

// The pill behind the word being spoken: it slides from the word before over the palette's timing, easing out.
void PageDraw::pill() {
    if (motion->word.kind != motion::WordRun::Kind::Animation || !motion->word.impl.pill_flag) return;
    std::size_t j = previous_words;
    while (j < flats.size() && states[j].state != 0) ++j;
    if (j >= flats.size()) return;
    const auto& pal = motion->palette;
    const double em = page.size, pad = em * pal.highlight_pad_em;
    const double e =
        j == previous_words ? 1 : 1 - std::pow(1 - std::min(states[j].since / std::max(pal.timing, 0.01), 1.0), 3);
    auto top_of = [&](std::size_t k) { return flats[k].baseline - (page.ascent - page.descent) / 2 - 0.575 * em; };
    const std::size_t from = j == previous_words ? j : j - 1;
    const LaidWord &p = *flats[from].word, &w = *flats[j].word;
    const double left = p.x + e * (w.x - p.x) - pad;
    const double top = top_of(from) + e * (top_of(j) - top_of(from)) - 0.4 * pad;
    const double width = p.width + e * (w.width - p.width) + 2 * pad, height = 1.15 * em + 0.8 * pad;
    c.save();
    c.set_fill_color(pal.highlight_background);
    rounded_rect(c, left, top, width, height, em * pal.highlight_radius_em);
    c.restore();
}

void PageDraw::moving_word(std::size_t j, const anims::Fx& page_fx, const anims::word::WordCtx& ctx) {
    const LaidWord& w = *flats[j].word;
    const double b = flats[j].baseline, size = page.size;
    const WordNumbers& at = numbers[j];
    const Numbering& on = pages_drawn[at.drawn];
    const double index = on.offset + at.index;
    const anims::UnitInfo wu{w.text,
                             index,
                             on.words,
                             index,
                             on.words,
                             (w.x + w.width / 2 - on.left) / on.width,
                             anims::unit_random(index, anims::UnitKind::Word)};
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
    c.save();
    const bool bent = bend(w, b);
    const Box box{w.x, b - page.ascent, w.width, page.ascent + page.descent};
    const auto grown = apply_fx(c, wf, box, size, device_scale);
    if (!grown) {
        if (bent) c.restore();
        c.restore();
        return;
    }
    // Blurs and shadow offsets of the word's paint grow with the word.
    const double page_scale = device_scale;
    device_scale *= *grown;
    apply_clip(c, wf.clip, box, size);
    auto font = w.rtl ? layout::plain_font(look.text, size) : layout::caption_font(look.text, size);
    // A weight the animation asks for is drawn as near as the family can; right-to-left words keep their plain one.
    if (!w.rtl && own.weight && std::isfinite(*own.weight) && *own.weight != 0)
        font.weight = fonts::nearest_weight_in(font_table, font.family, font.italic, *own.weight);
    if (page_fx.font)
        if (auto fam = quoted_family(*page_fx.font)) font.family = *fam;
    const double spacing = finite_or(page_fx.letter_spacing, 0) * size + finite_or(wf.letter_spacing, 0) * size;
    c.set_font(layout::caption_font_css(font));
    c.set_letter_spacing(static_cast<float>(std::isfinite(font.spacing) ? font.spacing : 0.0));
    c.state.rtl = w.rtl;
    std::string color(fill());
    for (const auto* t : {&page_fx.color, &wf.color})
        if (*t)
            if (const auto rgba = css::color_of(**t, vars(color))) color = css::color_text(*rgba);
    Extra extra;
    extra.fill = finite_or(page_fx.fill, 1);
    for (const auto* sh : {&page_fx.shadow, &wf.shadow, &own.glow})
        if (*sh)
            for (auto& one : css::shadows_of(**sh, vars(color), size)) extra.shadows.push_back(one);
    // Extra spacing spreads the letters of a line evenly about the line's centre, so words keep their gaps; a word
    // without laid letters moves as one letter.
    const double shift = spacing * (at.line_first - (at.line_letters - 1) / 2);
    const bool lettered = !w.chars.empty() && (spacing != 0 || letter_fns);
    if (lettered)
        moving_letters(j, font, w.x + shift, spacing, b, color, extra);
    else
        layers(wf.text ? std::string_view(*wf.text) : std::string_view(w.text), w.x + shift, b, color, run_of(w),
               &extra);
    // The word's box: a line's height about the middle of its letters.
    const double mid = b - (page.ascent - page.descent) / 2, h = size * finite_or(look.text.line_height, 1);
    const double top = mid - h / 2, bottom = mid + h / 2;
    if (own.karaoke && *own.karaoke > 0) {
        // The spoken share of the word painted again in the spoken colour, with a margin around it.
        const double f = w.width * std::min(*own.karaoke, 1.0), margin = KARAOKE_MARGIN_EM * size;
        c.save();
        c.begin_path();
        c.rect(w.rtl ? w.x + w.width - f : w.x - margin, top - margin, margin + f, h + 2 * margin);
        c.clip_rule(canvas::FillRule::NonZero);
        // Painted as the word was: letter by letter where its letters move, so the fill keeps to them.
        Extra karaoke;
        karaoke.plain = true;
        if (lettered)
            moving_letters(j, font, w.x + shift, spacing, b, motion->palette.active, karaoke);
        else
            layers(w.text, w.x + shift, b, motion->palette.active, run_of(w), &karaoke);
        c.restore();
    }
    if (own.underline && *own.underline > 0) {
        // A bar along the bottom of the word's box, growing with the word's time.
        c.set_fill_color(motion->palette.highlight_background);
        const double bar = UNDERLINE_BAR_EM * size;
        rounded_rect(c, w.x, bottom - 0.03 * size, w.width * std::min(1.0, *own.underline), bar, 0.05 * size);
    }
    device_scale = page_scale;
    if (bent) c.restore();
    c.restore();
}

void PageDraw::moving_letters(std::size_t j, const layout::CaptionFont& word_font, double x0, double spacing, double b,
                              const std::string& color, const Extra& extra) {
    const LaidWord& w = *flats[j].word;
    const WordNumbers& at = numbers[j];
    const Numbering& on = pages_drawn[at.drawn];
    for (std::size_t g = 0; g < w.chars.size(); ++g) {
        const layout::LaidChar& ch = w.chars[g];
        const std::string_view letter = ch.text;
        const double lw = ch.width;
        // Letters stand where the layout placed them, spread by the animations' extra spacing.
        const double left = x0 + ch.x + spacing * static_cast<double>(g);
        const double index = at.first_letter + static_cast<double>(g);
        const anims::UnitInfo u{letter,
                                index,
                                on.letters,
                                on.offset + at.index,
                                on.words,
                                (w.x + ch.x + lw / 2 - on.left) / on.width,
                                anims::unit_random(index, anims::UnitKind::Letter)};
        auto parts = unit_fx(anims::UnitKind::Letter, u);
        std::vector<const anims::Fx*> refs;
        for (const auto& f : parts) refs.push_back(&f);
        const anims::Fx lf = anims::compose(refs);
        c.save();
        const Box box{left, b - page.ascent, lw, page.ascent + page.descent};
        const double word_scale = device_scale;
        if (const auto grown = apply_fx(c, lf, box, page.size, device_scale)) {
            device_scale *= *grown;
            apply_clip(c, lf.clip, box, page.size);
            if (lf.font)
                if (auto fam = quoted_family(*lf.font)) {
                    // The word's font in the letter's family, at the weight nearest the word's that it has.
                    auto font = word_font;
                    font.family = *fam;
                    font.weight = fonts::nearest_weight_in(font_table, font.family, false, word_font.weight);
                    c.set_font(layout::caption_font_css(font));
                }
            std::string lcolor = color;
            if (lf.color)
                if (const auto rgba = css::color_of(*lf.color, vars(color))) lcolor = css::color_text(*rgba);
            Extra e = extra;
            if (lf.shadow && !extra.plain)
                for (auto& one : css::shadows_of(*lf.shadow, vars(lcolor), page.size)) e.shadows.push_back(one);
            layers(lf.text ? std::string_view(*lf.text) : letter, left, b, lcolor, w.emoji ? Run::Emoji : Run::Ltr, &e);
            device_scale = word_scale;
        }
        c.restore();
    }
}

void PageDraw::add_page(const LaidPage& p, double offset) {
    const Box box = caption_box(p, look);
    Numbering on{offset, 0, 0, box.left, box.width};
    for (const auto& l : p.lines) {
        double in_line = 0;
        const std::size_t line_start = numbers.size();
        for (const auto& w : l.words) {
            flats.push_back({&w, l.baseline});
            numbers.push_back({pages_drawn.size(), on.words, on.letters, in_line, 0});
            const auto n = static_cast<double>(layout::letter_count(w));
            on.words += 1;
            on.letters += n;
            in_line += n;
        }
        for (std::size_t k = line_start; k < numbers.size(); ++k) numbers[k].line_letters = in_line;
    }
    pages_drawn.push_back(on);
}

void PageDraw::run_moving(const anims::Fx& page_fx) {
    // The page before is numbered from 0 and this one from the group size, the line that comes in.
    if (previous != nullptr) add_page(*previous, 0);
    previous_words = flats.size();
    add_page(page,
             previous != nullptr ? static_cast<double>(motion->word_mode > 0 ? motion->word_mode : CARRIED_OFFSET) : 0);
    std::vector<anims::TimedText> timed;
    for (const auto& f : flats) timed.push_back({f.word->text, f.word->start, f.word->end});
    states = anims::word_states(timed, t);
    for (std::size_t k = 0; k < states.size(); ++k)
        states[k].index = static_cast<std::uint64_t>(pages_drawn[numbers[k].drawn].offset + numbers[k].index);
    letter_fns = std::any_of(effects.units.begin(), effects.units.end(),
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
    if (look.text.background) backgrounds(BoxShadow::AsStyled);
    pill();
    for (std::size_t j = 0; j < flats.size(); ++j) moving_word(j, page_fx, ctx);
    if (look.text.underline == true) {
        c.set_fill_color(fill());
        for (const auto& l : page.lines) c.fill_rect(l.x, l.baseline + 0.12 * page.size, l.width, 0.06 * page.size);
    }
}

// A page of a track with animations: the template's own transitions where no track animation takes their slot,
// then the page's entrance, exit and loop, each word's animation and each letter's.
void draw_moving(canvas::Canvas& c, const layout::CaptionLayout& layout, const LaidPage& page,
                 const motion::CaptionMotion& m, double t, double out_width, double out_height) {
    const CaptionTemplate& look = layout.look_of(page);
    const PageAnimState anim = page_anim(t, look, page, {m.template_in, m.template_out});
    const auto letters = static_cast<double>(layout::letter_starts(page).back());
    auto effects = motion::page_effects(m, page.start, page.end, letters, t);
    const Box box = caption_box(page, look);
    // The template's own page transition moves the page before the entrance and exit do; the loop moves it after
    // them, about its own origin.
    anims::Fx template_fx;
    if (anim.scale != 1) template_fx.scale_x = template_fx.scale_y = anim.scale;
    if (anim.offset != 0 && page.size > 0) template_fx.y = anim.offset / page.size;
    std::vector<const anims::Fx*> phases{&template_fx};
    if (effects.phases) phases.push_back(&*effects.phases);
    const anims::Fx phase_fx = anims::compose(phases);
    const anims::Fx loop_fx = effects.loop.value_or(anims::Fx{});
    const anims::Fx page_fx = anims::compose({&phase_fx, &loop_fx});
    // The template's opacity and the effects' together: a page this faint is not drawn at all.
    if (!(anim.opacity * finite_or(page_fx.opacity, 1) > 0.001)) return;
    c.save();
    const double s = std::min(out_width / layout.width, out_height / layout.height);
    const double k = std::isfinite(s) && s > 0 ? s : 1;
    if (k != 1) c.scale(k, k);
    set_alpha(c, anim.opacity);
    if (const double rot = look.text.rotation.value_or(0); rot != 0 && std::isfinite(rot)) {
        const double cx = box.left + box.width / 2, cy = (page.top + page.bottom) / 2;
        c.translate(cx, cy);
        c.rotate(rot * PI / 180);
        c.translate(-cx, -cy);
    }
    const double grown = transform_by(c, phase_fx, box, page.size) * transform_by(c, loop_fx, box, page.size);
    std::vector<css::Gradient> masks;
    for (const anims::Fx* fx : {&phase_fx, &loop_fx}) {
        apply_clip(c, fx->clip, box, page.size);
        if (fx->mask)
            if (auto g = css::mask_gradient(*fx->mask, box.left, box.top, box.width, box.height))
                masks.push_back(std::move(*g));
    }
    paint_by(c, page_fx, page.size, k * grown, Filters::Replace);
    add_template_blur(c, look, page_fx, page.size, k);
    // Drawn apart and laid once: a masked page, a see-through page with an outline, and a blurred page.
    const double opacity = c.state.alpha;
    const bool apart = !masks.empty() || (opacity < 0.999 && look.text.stroke) || blurs(c);
    std::optional<canvas::Canvas> layer;
    if (apart)
        if (auto made = canvas::Canvas::create(c.width(), c.height(), c.book_ptr())) {
            layer.emplace(std::move(*made));
            layer->state = c.state;
            layer->state.filters.clear();
            layer->set_alpha(1);
        }
    PageDraw d{layer ? *layer : c, look, page, t, layer ? 1.0 : anim.opacity * finite_or(page_fx.opacity, 1),
               k * grown,          {},   {},   {}};
    d.motion = &m;
    d.font_table = layout.fonts.get();
    d.effects = std::move(effects);
    if (m.rolling_flag) {
        // The page before rolls away only when this one follows it at once.
        const auto at = static_cast<std::size_t>(&page - layout.pages.data());
        if (at > 0 && at < layout.pages.size() && page.start - layout.pages[at - 1].end < CARRIED_GAP)
            d.previous = &layout.pages[at - 1];
    }
    d.run_moving(page_fx);
    if (layer) {
        for (const auto& g : masks) mask_layer(*layer, g, box, page.size);
        lay_layer(c, *layer);
    }
    c.restore();
}

}  // namespace kavro_text::captions::draw::page_draw
